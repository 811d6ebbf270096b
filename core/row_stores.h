#pragma once

#include <cstddef>
#include <optional>

namespace lumivex {

// How a row kernel writes its target row. Streamed stores go around the caches: for a result too
// large to stay there they save reading every target line before it is overwritten, and they
// leave the caches to the source. Kernels without streamed stores treat both alike.
enum class RowStores { Cached, Streamed };

// Streamed for a result of at least 16 MiB, which with its source overflows the last-level cache
// of most processors; cached below, where the result may still be in the caches when it is shown.
RowStores rowStoresFor(std::size_t resultBytes);

// Makes rowStoresFor give `stores` for every size, or by size again for std::nullopt; for
// comparing the variants with each other.
void useRowStores(std::optional<RowStores> stores);

// Orders a cycle's streamed stores before whatever follows it: once, after its last row.
void finishStreamedRows();

}  // namespace lumivex
