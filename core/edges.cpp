// The Sobel and Prewitt row kernels: a plain loop of the rule, AVX2 kernels of the four
// differences, and AVX-512 ones from core/edge_vectors.h, the widest the processor runs chosen
// at each call.

#include "core/edges.h"

#include <algorithm>

#include "core/avx2_row_writer.h"
#include "core/byte_size.h"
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
                                         StoreInstructions) {
    const std::size_t end = pixelBytes(width - 1);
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
                                           int width, StoreInstructions) {
    const std::size_t end = pixelBytes(width - 1);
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

// Both operators from the four differences of opposite samples around the centre, with
// a = above, r = row, b = below and - or + for the left or right column:
//   P = b+ - a-,  Q = b- - a+,  D = b0 - a0,  E = r+ - r-
//   Sobel:   V = P + Q + 2D,  H = (P - Q) + 2E
//   Prewitt: V = P + Q + D,   H = (Q - P) - E
// Each difference is one multiply-add of interleaved byte pairs into 16-bit lanes; packing the
// larger of V and H with unsigned saturation clamps it to 0..255. (On AVX2 this ran a little
// faster than the even-and-odd words of the AVX-512 kernels, core/edge_vectors.h.)
template <bool kSobel>
struct EdgeVector {
    const std::uint8_t* above;
    const std::uint8_t* row;
    const std::uint8_t* below;

    // The bytes of x and y alternating, from the low or the high half of each 128-bit lane.
    template <bool kHigh>
    LUMIVEX_AVX2_INLINE static __m256i interleave(__m256i x, __m256i y) {
        return kHigh ? _mm256_unpackhi_epi8(x, y) : _mm256_unpacklo_epi8(x, y);
    }

    // max(V, H) for the low or the high half of each lane's bytes, as 16-bit lanes.
    template <bool kHigh>
    LUMIVEX_AVX2_INLINE __m256i stronger(std::size_t i) const {
        const __m256i plusMinus = _mm256_set1_epi16(static_cast<std::int16_t>(0xFF01));   // 1, -1
        const __m256i twiceMinus = _mm256_set1_epi16(static_cast<std::int16_t>(0xFE02));  // 2, -2
        const __m256i minusPlus = _mm256_set1_epi16(static_cast<std::int16_t>(0x01FF));   // -1, 1
        using avx2::load;
        const __m256i p = _mm256_maddubs_epi16(
            interleave<kHigh>(load(below + i + 3), load(above + i - 3)), plusMinus);
        const __m256i q = _mm256_maddubs_epi16(
            interleave<kHigh>(load(below + i - 3), load(above + i + 3)), plusMinus);
        const __m256i d = _mm256_maddubs_epi16(interleave<kHigh>(load(below + i), load(above + i)),
                                               kSobel ? twiceMinus : plusMinus);
        const __m256i e =
            _mm256_maddubs_epi16(interleave<kHigh>(load(row + i + 3), load(row + i - 3)),
                                 kSobel ? twiceMinus : minusPlus);
        const __m256i vertical = _mm256_add_epi16(_mm256_add_epi16(p, q), d);
        const __m256i across = kSobel ? _mm256_sub_epi16(p, q) : _mm256_sub_epi16(q, p);
        return _mm256_max_epi16(vertical, _mm256_add_epi16(across, e));
    }

    LUMIVEX_AVX2_INLINE __m256i operator()(std::size_t i) const {
        return _mm256_packus_epi16(stronger<false>(i), stronger<true>(i));
    }
};

// The narrowest row whose interior, 3 x (width - 2) bytes, holds one vector.
constexpr int kAvx2Width = 13;

// Through the cache whatever the cycle asks, as for the median.
template <bool kSobel>
LUMIVEX_AVX2_INLINE void edgeRowAvx2(const std::uint8_t* above, const std::uint8_t* row,
                                     const std::uint8_t* below, std::uint8_t* target, int width) {
    const std::size_t end = pixelBytes(width - 1);
    avx2::writeBytes(target, Image::kBytesPerPixel, end, StoreInstructions::Cached,
                     EdgeVector<kSobel>{above, row, below});
}

#endif

// The AVX2 kernels need a row of one vector at least; the plain ones take narrower rows.
template <bool kSobel>
struct EdgeRowKernel LUMIVEX_X86_BASE(wide::InteriorRowVectors<EdgeRowKernel<kSobel>>) {
    LUMIVEX_KERNEL_INLINE static void plain(const std::uint8_t* above, const std::uint8_t* row,
                                            const std::uint8_t* below, std::uint8_t* target,
                                            int width, StoreInstructions stores) {
        if constexpr (kSobel) {
            sobelRowPlain(above, row, below, target, width, stores);
        } else {
            prewittRowPlain(above, row, below, target, width, stores);
        }
    }

#if LUMIVEX_X86_KERNELS
    LUMIVEX_AVX2_INLINE static void avx2(const std::uint8_t* above, const std::uint8_t* row,
                                         const std::uint8_t* below, std::uint8_t* target, int width,
                                         StoreInstructions stores) {
        if (width < kAvx2Width) {
            plain(above, row, below, target, width, stores);
            return;
        }
        edgeRowAvx2<kSobel>(above, row, below, target, width);
    }

    template <std::size_t N>
    static constexpr auto wideRow = wide::edgeRow<N, kSobel>;
#endif
};

}  // namespace

void sobelRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
              std::uint8_t* target, int width, StoreInstructions stores) {
    runKernel<EdgeRowKernel<true>>(above, row, below, target, width, stores);
}

void prewittRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                std::uint8_t* target, int width, StoreInstructions stores) {
    runKernel<EdgeRowKernel<false>>(above, row, below, target, width, stores);
}

}  // namespace lumivex
