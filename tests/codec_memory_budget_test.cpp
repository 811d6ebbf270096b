#include "codec/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "codec/picture.h"
#include "codec/picture_formats.h"

namespace lumivex {
namespace {

// Until `count` reservations wait on `budget`, or `done`, which a reservation that does not wait
// sets: a rendezvous, not a measure of time.
template <class Done>
void awaitWaiting(const MemoryBudget& budget, std::size_t count, const Done& done) {
    while (budget.waiting() != count && !done()) {
        std::this_thread::yield();
    }
}

TEST(MemoryBudgetTest, GrantsWhatFitsAtOnceAndRefusesMoreThanTheWholeAtOnce) {
    MemoryBudget budget(100);
    {
        const MemoryBudget::Reservation all = budget.reserve(100);
        EXPECT_EQ(all.bytes(), 100u);
    }
    const MemoryBudget::Reservation some = budget.reserve(60);
    const MemoryBudget::Reservation rest = budget.reserve(40);
    const MemoryBudget::Reservation none = budget.reserve(0);
    // More than the whole could never be granted: it fails, even while others hold some.
    EXPECT_THROW(budget.reserve(101), std::bad_alloc);
    EXPECT_EQ(budget.waiting(), 0u);
}

TEST(MemoryBudgetTest, AReservationThatDoesNotFitWaitsUntilOthersGiveBackAndTurnsAreKept) {
    MemoryBudget budget(100);
    auto held = std::make_unique<MemoryBudget::Reservation>(budget.reserve(70));
    std::atomic<int> granted{0};
    std::atomic<bool> largeFirst{false};
    std::thread large([&] {
        // 90 and 20 do not fit together, so the small one cannot be granted until this ends.
        const MemoryBudget::Reservation r = budget.reserve(90);
        largeFirst = granted == 0;
        ++granted;
    });
    awaitWaiting(budget, 1, [&] { return granted != 0; });
    // 20 bytes are free, but the large reservation asked first: the small one waits its turn.
    std::thread small([&] {
        const MemoryBudget::Reservation r = budget.reserve(20);
        ++granted;
    });
    awaitWaiting(budget, 2, [&] { return granted != 0; });
    EXPECT_EQ(granted, 0);
    held.reset();
    large.join();
    small.join();
    EXPECT_EQ(granted, 2);
    EXPECT_TRUE(largeFirst);
    EXPECT_EQ(budget.reserve(100).bytes(), 100u) << "everything was given back";
}

TEST(MemoryBudgetTest, AMovedReservationIsGivenBackOnce) {
    MemoryBudget budget(100);
    MemoryBudget::Reservation first = budget.reserve(50);
    MemoryBudget::Reservation second = std::move(first);
    EXPECT_EQ(first.bytes(), 0u);
    MemoryBudget::Reservation third = budget.reserve(50);
    third = std::move(second);
    EXPECT_EQ(third.bytes(), 50u);
    const MemoryBudget::Reservation fourth = budget.reserve(50);
    EXPECT_EQ(budget.waiting(), 0u);
}

Picture netpbmPicture(int width, int height) {
    const std::string file = "P6\n" + std::to_string(width) + " " + std::to_string(height) +
                             "\n255\n" + std::string(std::size_t{3} * width * height, 'x');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    return Picture(openDecoder(PictureFormat::Netpbm,
                               InputFile::fromBytes(std::span(bytes, file.size()), "p.ppm")),
                   "p.ppm");
}

// Pictures read inside a scope take their share of its budget when their header is read and
// hold it until the scope ends; one larger than the whole budget fails alone, at once.
TEST(PictureBudgetScopeTest, PicturesWaitForTheirShareAndOneThatCouldNeverFitFailsAlone) {
    // A 10 x 10 picture is 300 bytes, its share at two pictures a job 600: one job at a time.
    MemoryBudget budget(900);
    std::promise<void> holding;
    std::promise<void> finish;
    std::thread first([&] {
        const PictureBudgetScope scope(budget, 2);
        Picture picture = netpbmPicture(10, 10);
        holding.set_value();
        finish.get_future().wait();
        EXPECT_EQ(picture.decode().width(), 10);
    });
    holding.get_future().wait();

    std::atomic<bool> secondRead{false};
    std::thread second([&] {
        const PictureBudgetScope scope(budget, 2);
        EXPECT_EQ(netpbmPicture(10, 10).decode().width(), 10);
        secondRead = true;
    });
    awaitWaiting(budget, 1, [&] { return secondRead.load(); });
    {
        // 31 x 10 is 930 bytes, more than the whole budget: it fails without waiting.
        const PictureBudgetScope scope(budget, 2);
        try {
            netpbmPicture(31, 10);
            ADD_FAILURE() << "read";
        } catch (const CodecError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Out of memory: ", 0), 0u) << error.what();
        }
    }
    EXPECT_FALSE(secondRead);
    finish.set_value();
    first.join();
    second.join();
    EXPECT_TRUE(secondRead);
    EXPECT_EQ(budget.reserve(900).bytes(), 900u) << "every share was given back";
}

// A picture whose share is more than the budget but which fits it takes all of it: it waits for
// the others and then runs alone, as the first form would run it.
TEST(PictureBudgetScopeTest, APictureWhoseShareIsMoreThanTheBudgetRunsAlone) {
    MemoryBudget budget(900);
    std::promise<void> holding;
    std::promise<void> finish;
    std::thread first([&] {
        const PictureBudgetScope scope(budget, 2);
        Picture picture = netpbmPicture(10, 10);  // 600 bytes of share
        holding.set_value();
        finish.get_future().wait();
    });
    holding.get_future().wait();
    std::atomic<bool> largeRead{false};
    std::thread large([&] {
        const PictureBudgetScope scope(budget, 2);
        EXPECT_EQ(netpbmPicture(20, 10).decode().width(), 20);  // 600 bytes, a share of 1200
        largeRead = true;
    });
    awaitWaiting(budget, 1, [&] { return largeRead.load(); });
    EXPECT_FALSE(largeRead);
    finish.set_value();
    first.join();
    large.join();
    EXPECT_TRUE(largeRead);
    EXPECT_EQ(budget.reserve(900).bytes(), 900u) << "every share was given back";
}

}  // namespace
}  // namespace lumivex
