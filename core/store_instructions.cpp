/*
 * Chooses store instructions by result size or by one override that all threads share, and
 * supplies the fence that ends a streamed cycle.
 */
#include "core/store_instructions.h"

#include <atomic>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace lumivex {

namespace {

constexpr std::size_t kStreamedBytes = std::size_t{16} << 20;

// 0: by size; otherwise 1 + the StoreInstructions value every size gets.
std::atomic<int> chosen{0};

}  // namespace

StoreInstructions storeInstructionsFor(std::size_t resultBytes) {
    const int choice = chosen.load(std::memory_order_relaxed);
    if (choice != 0) {
        return static_cast<StoreInstructions>(choice - 1);
    }
    return resultBytes >= kStreamedBytes ? StoreInstructions::Streamed : StoreInstructions::Cached;
}

void useStoreInstructions(std::optional<StoreInstructions> stores) {
    chosen.store(stores ? 1 + static_cast<int>(*stores) : 0, std::memory_order_relaxed);
}

void finishStreamedRows() {
#if defined(__SSE__)
    // Streamed stores are weakly ordered: without the fence, another thread could see a later
    // "done" flag before the pixels.
    _mm_sfence();
#endif
}

}  // namespace lumivex
