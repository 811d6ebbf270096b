#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace lumivex {

// Memory that threads working at once share: each takes a reservation before it allocates and
// gives it back when done. Reservations are granted in the order they are asked for, each once
// it fits beside those held, so a large one is not passed over for ever by small ones; and as a
// waiting thread holds nothing, one that alone exceeds what is free waits only until the others
// finish.
class MemoryBudget {
  public:
    // Bytes of the budget, given back when it ends; empty when moved from.
    class Reservation {
      public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation();

        std::uint64_t bytes() const { return bytes_; }

      private:
        friend class MemoryBudget;
        Reservation(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}

        MemoryBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    explicit MemoryBudget(std::uint64_t bytes) : total_(bytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    std::uint64_t total() const { return total_; }

    // `bytes` of the budget: waits for the reservations asked for before and for room beside
    // those held. Throws std::bad_alloc at once for more than total(), which no wait can free.
    Reservation reserve(std::uint64_t bytes);

    // Reservations asked for and not granted yet.
    std::size_t waiting() const;

  private:
    void release(std::uint64_t bytes);

    const std::uint64_t total_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t held_ = 0;
    std::uint64_t nextTicket_ = 0;  // the turn of the next reservation asked for
    std::uint64_t serving_ = 0;     // the turn being granted
};

// While a PictureBudgetScope lives, each picture its thread reads takes `picturesHeld` times its
// pixel bytes from `budget` once its header is read (see checkPictureFitsMemory), or the whole
// budget where that is more, and keeps them until the scope ends or the next picture read in it
// takes their place. Without a scope a picture reserves nothing.
class PictureBudgetScope {
  public:
    PictureBudgetScope(MemoryBudget& budget, unsigned picturesHeld);
    ~PictureBudgetScope();
    PictureBudgetScope(const PictureBudgetScope&) = delete;
    PictureBudgetScope& operator=(const PictureBudgetScope&) = delete;

    // The innermost scope of this thread, or null.
    static PictureBudgetScope* current();

    // The most pixel bytes one picture may have in this scope: the whole budget, alone.
    std::uint64_t pictureBound() const { return budget_.total(); }

    // Gives back what the scope holds, then waits for the share of a picture of `pictureBytes`;
    // throws std::bad_alloc at once for more than pictureBound().
    void reserve(std::uint64_t pictureBytes);

  private:
    MemoryBudget& budget_;
    const unsigned picturesHeld_;
    MemoryBudget::Reservation held_;
    PictureBudgetScope* const outer_;
};

}  // namespace lumivex
