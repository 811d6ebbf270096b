

#include "core/edges.h"

#include <algorithm>

#include "core/edge_vectors.h"
#include "core/image.h"
#include "core/vector_clones.h"

namespace lumivex {

namespace {

// max(clamp(V), clamp(H)) is clamp(max(V, H)), as clamping keeps the order.
LUMIVEX_KERNEL_INLINE std::uint8_t strongerEdge(std::int16_t vertical, std::int16_t horizontal) {
    const std::int16_t stronger = std::max(vertical, horizontal);
    return static_cast<std::uint8_t>(std::clamp<std::int16_t>(stronger, 0, 255));
}

LUMIVEX_KERNEL_INLINE void sobelRowPlain(const std::uint8_t* above, const std::uint8_t* row,
                                         const std::uint8_t* below, std::uint8_t* target, int width,
                                         RowStores) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    for (std::size_t i = Image::kBytesPerPixel; i < end; ++i) {
        const auto vertical =
            static_cast<std::int16_t>((below[i - 3] - above[i - 3]) + 2 * (below[i] - above[i]) +
                                      (below[i + 3] - above[i + 3]));
        const auto horizontal = static_cast<std::int16_t>((above[i + 3] - above[i - 3]) +
                                                          2 * (row[i + 3] - row[i - 3]) +
                                                          (below[i + 3] - below[i - 3]));
        target[i] = strongerEdge(vertical, horizontal);
    }
}

LUMIVEX_KERNEL_INLINE void prewittRowPlain(const std::uint8_t* above, const std::uint8_t* row,
                                           const std::uint8_t* below, std::uint8_t* target,
                                           int width, RowStores) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    for (std::size_t i = Image::kBytesPerPixel; i < end; ++i) {
        const auto vertical = static_cast<std::int16_t>(
            (below[i - 3] - above[i - 3]) + (below[i] - above[i]) + (below[i + 3] - above[i + 3]));
        const auto horizontal =
            static_cast<std::int16_t>((above[i - 3] - above[i + 3]) + (row[i - 3] - row[i + 3]) +
                                      (below[i - 3] - below[i + 3]));
        target[i] = strongerEdge(vertical, horizontal);
    }
}

#if LUMIVEX_X86_KERNELS

LUMIVEX_SSSE3 void sobelRowSsse3(const std::uint8_t* above, const std::uint8_t* row,
                                 const std::uint8_t* below, std::uint8_t* target, int width,
                                 RowStores stores) {
    sobelRowPlain(above, row, below, target, width, stores);
}

LUMIVEX_SSSE3 void prewittRowSsse3(const std::uint8_t* above, const std::uint8_t* row,
                                   const std::uint8_t* below, std::uint8_t* target, int width,
                                   RowStores stores) {
    prewittRowPlain(above, row, below, target, width, stores);
}

// The vector kernels need a row of one vector at least; the plain ones take narrower rows.
template <std::size_t N, bool kSobel>
LUMIVEX_KERNEL_INLINE void edgeRowVectors(const std::uint8_t* above, const std::uint8_t* row,
                                          const std::uint8_t* below, std::uint8_t* target,
                                          int width, RowStores stores) {
    if (width >= wide::kInteriorVectorWidth<N>) {
        wide::edgeRow<N, kSobel>(above, row, below, target, width);
    } else if constexpr (kSobel) {
        sobelRowPlain(above, row, below, target, width, stores);
    } else {
        prewittRowPlain(above, row, below, target, width, stores);
    }
}

LUMIVEX_AVX2 void sobelRowAvx2(const std::uint8_t* above, const std::uint8_t* row,
                               const std::uint8_t* below, std::uint8_t* target, int width,
                               RowStores stores) {
    edgeRowVectors<32, true>(above, row, below, target, width, stores);
}

LUMIVEX_AVX2 void prewittRowAvx2(const std::uint8_t* above, const std::uint8_t* row,
                                 const std::uint8_t* below, std::uint8_t* target, int width,
                                 RowStores stores) {
    edgeRowVectors<32, false>(above, row, below, target, width, stores);
}

LUMIVEX_AVX512 void sobelRowAvx512(const std::uint8_t* above, const std::uint8_t* row,
                                   const std::uint8_t* below, std::uint8_t* target, int width,
                                   RowStores stores) {
    edgeRowVectors<64, true>(above, row, below, target, width, stores);
}

LUMIVEX_AVX512 void prewittRowAvx512(const std::uint8_t* above, const std::uint8_t* row,
                                     const std::uint8_t* below, std::uint8_t* target, int width,
                                     RowStores stores) {
    edgeRowVectors<64, false>(above, row, below, target, width, stores);
}

#endif

}  // namespace

void sobelRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
              std::uint8_t* target, int width, RowStores stores) {
    LUMIVEX_DISPATCH_AVX512(sobelRow, above, row, below, target, width, stores);
}

void prewittRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                std::uint8_t* target, int width, RowStores stores) {
    LUMIVEX_DISPATCH_AVX512(prewittRow, above, row, below, target, width, stores);
}

}  // namespace lumivex
