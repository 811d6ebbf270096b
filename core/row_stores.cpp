/*
 * Picks cached or streamed row writes by the result's size, unless a process-wide override is set,
 * and fences the streamed ones on SSE builds.
 */
#include "core/row_stores.h"

#include <atomic>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace lumivex {

namespace {

constexpr std::size_t kStreamedBytes = std::size_t{16} << 20;

// 0: by size; otherwise 1 + the RowStores value every size gets.
std::atomic<int> chosen{0};

}  // namespace

RowStores rowStoresFor(std::size_t resultBytes) {
    const int choice = chosen.load(std::memory_order_relaxed);
    if (choice != 0) {
        return static_cast<RowStores>(choice - 1);
    }
    return resultBytes >= kStreamedBytes ? RowStores::Streamed : RowStores::Cached;
}

void useRowStores(std::optional<RowStores> stores) {
    // Cached has the value 0, so it is stored as 1; 0 stays free to mean no override.
    chosen.store(stores ? 1 + static_cast<int>(*stores) : 0, std::memory_order_relaxed);
}

void finishStreamedRows() {
#if defined(__SSE__)
    _mm_sfence();
#endif
}

}  // namespace lumivex
