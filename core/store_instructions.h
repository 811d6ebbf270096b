#pragma once

#include <cstddef>
#include <optional>

namespace lumivex {

// Which store instructions a row kernel writes its target row with. Streamed stores go around the
// caches: for a result too large to stay there they save reading every target line before it is
// overwritten, and they leave the caches to the source. Kernels without streamed stores treat both
// alike.
enum class StoreInstructions { Cached, Streamed };

// Streamed for a result of at least 16 MiB, which with its source overflows the last-level cache
// of most processors; cached below, where the result may still be in the caches when it is shown.
StoreInstructions storeInstructionsFor(std::size_t resultBytes);

// Makes storeInstructionsFor give `stores` for every size, or by size again for std::nullopt; for
// comparing the variants with each other.
void useStoreInstructions(std::optional<StoreInstructions> stores);

// Orders a cycle's streamed stores before whatever follows it: once, after its last row.
void finishStreamedRows();

}  // namespace lumivex
