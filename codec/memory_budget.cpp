#include "codec/memory_budget.h"

#include <algorithm>

#include <new>
#include <utility>

namespace lumivex {

MemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        if (budget_ != nullptr) {
            budget_->release(bytes_);
        }
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

MemoryBudget::Reservation::~Reservation() {
    if (budget_ != nullptr) {
        budget_->release(bytes_);
    }
}

MemoryBudget::Reservation MemoryBudget::reserve(std::uint64_t bytes) {
    if (bytes > total_) {
        throw std::bad_alloc();
    }
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    changed_.wait(lock, [&] { return serving_ == ticket && bytes <= total_ - held_; });
    held_ += bytes;
    ++serving_;
    // The next in turn may fit beside this one.
    changed_.notify_all();
    return Reservation(this, bytes);
}

std::size_t MemoryBudget::waiting() const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(nextTicket_ - serving_);
}

void MemoryBudget::release(std::uint64_t bytes) {
    {
        const std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    changed_.notify_all();
}

namespace {

thread_local PictureBudgetScope* innermostScope = nullptr;

}  // namespace

PictureBudgetScope::PictureBudgetScope(MemoryBudget& budget, unsigned picturesHeld)
    : budget_(budget), picturesHeld_(picturesHeld == 0 ? 1 : picturesHeld), outer_(innermostScope) {
    innermostScope = this;
}

PictureBudgetScope::~PictureBudgetScope() {
    innermostScope = outer_;
}

PictureBudgetScope* PictureBudgetScope::current() {
    return innermostScope;
}

void PictureBudgetScope::reserve(std::uint64_t pictureBytes) {
    // Holding one share while waiting for another could wait for ever on a thread that does the
    // same.
    held_ = MemoryBudget::Reservation();
    if (pictureBytes > pictureBound()) {
        throw std::bad_alloc();
    }
    // A picture whose share is more than the whole budget takes all of it, and so runs alone:
    // a batch then holds what the first form would, the picture and its result.
    held_ = budget_.reserve(std::min(pictureBytes * picturesHeld_, budget_.total()));
}

}  // namespace lumivex
