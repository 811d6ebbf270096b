// Every allocation of every command refused in turn. The global operator new is replaced here to
// refuse the n-th allocation once armed, which is why this test is a program of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/bands.h"
#include "core/workbench.h"
#include "tests/test_images.h"

namespace {

// Allocations still granted before one is refused; negative when none is to be.
long grantsLeft = -1;
bool refusedOne = false;

void* allocate(std::size_t size, std::size_t alignment) {
    if (grantsLeft == 0) {
        grantsLeft = -1;
        refusedOne = true;
        throw std::bad_alloc();
    }
    if (grantsLeft > 0) {
        --grantsLeft;
    }
    void* bytes = nullptr;
    if (posix_memalign(&bytes, std::max(alignment, sizeof(void*)), size == 0 ? 1 : size) != 0) {
        throw std::bad_alloc();
    }
    return bytes;
}

void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

constexpr std::size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

}  // namespace

// Every form of the global operator new and delete, so that all of them meet (the sanitizers'
// own would otherwise pair with these).
void* operator new(std::size_t size) {
    return allocate(size, kPlain);
}
void* operator new[](std::size_t size) {
    return allocate(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* bytes) noexcept {
    std::free(bytes);
}
void operator delete[](void* bytes) noexcept {
    std::free(bytes);
}
void operator delete(void* bytes, std::size_t) noexcept {
    std::free(bytes);
}
void operator delete[](void* bytes, std::size_t) noexcept {
    std::free(bytes);
}
void operator delete(void* bytes, std::align_val_t) noexcept {
    std::free(bytes);
}
void operator delete[](void* bytes, std::align_val_t) noexcept {
    std::free(bytes);
}
void operator delete(void* bytes, std::size_t, std::align_val_t) noexcept {
    std::free(bytes);
}
void operator delete[](void* bytes, std::size_t, std::align_val_t) noexcept {
    std::free(bytes);
}
void operator delete(void* bytes, const std::nothrow_t&) noexcept {
    std::free(bytes);
}
void operator delete[](void* bytes, const std::nothrow_t&) noexcept {
    std::free(bytes);
}
void operator delete(void* bytes, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(bytes);
}
void operator delete[](void* bytes, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(bytes);
}

namespace lumivex {
namespace {

// What a buffer holds, without sharing its store (which would keep the cycle from reusing it).
struct Held {
    int width;
    int height;
    const std::uint8_t* store;
    std::vector<std::uint8_t> pixels;

    explicit Held(const Image& image)
        : width(image.width()),
          height(image.height()),
          store(image.empty() ? nullptr : image.row(0)) {
        for (int y = 0; y < height; ++y) {
            pixels.insert(pixels.end(), image.row(y), image.row(y) + image.rowBytes());
        }
    }
    bool operator==(const Held&) const = default;
};

std::vector<Held> heldBy(const Workbench& bench) {
    return {Held(bench.SourceBitmap), Held(bench.ResultBitmap), Held(bench.WorkBitmap),
            Held(bench.OutputBitmap), Held(bench.PrimitiveBitmap)};
}

// The buffers as opened, after a point command and after a neighbourhood command: all five on one
// store, or the result on a store of its own, which the next command reuses.
struct Start {
    const char* name;
    std::vector<Command> before;
    int threads;  // bands of the command, however small the picture
};

TEST(WorkbenchAllocationTest, ACommandRefusedAnyAllocationLeavesEveryBufferAsItWas) {
    const Start starts[] = {
        {"as opened", {}, 1},
        {"after gray", {Command::Gray}, 1},
        {"after dilate", {Command::Dilate}, 1},
        {"as opened, in bands", {}, 3},
        {"after dilate, in bands", {Command::Dilate}, 3},
    };
    const Image source = testing::randomImage(40, 30, 1, 2);  // pure pixels for the morphology
    for (const Start& start : starts) {
        for (Command command : allCommands()) {
            SCOPED_TRACE(std::string(commandName(command)) + " " + start.name);
            useCommandThreads(start.threads);
            useBandBytes(1);
            for (long refused = 0;; ++refused) {
                ASSERT_LT(refused, 100) << "no end of allocations";
                Workbench bench;
                bench.SourceBitmap = source;
                bench.InitialImages();
                for (Command first : start.before) {
                    bench.run(first);
                }
                const std::vector<Held> before = heldBy(bench);

                refusedOne = false;
                grantsLeft = refused;
                bool threw = false;
                try {
                    bench.run(command);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                grantsLeft = -1;

                EXPECT_EQ(threw, refusedOne) << "allocation " << refused;
                if (!refusedOne) {
                    EXPECT_EQ(bench.ResultBitmap, apply(command, source));
                    break;
                }
                ASSERT_TRUE(heldBy(bench) == before) << "allocation " << refused << " refused";
            }
        }
    }
    useCommandThreads(std::nullopt);
    useBandBytes(std::nullopt);
}

}  // namespace
}  // namespace lumivex
