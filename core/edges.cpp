

#include "core/edges.h"

#include <algorithm>

#include "core/image.h"
#include "core/vector_clones.h"
#include "core/wide_vectors.h"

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

// Both operators from the four differences of opposite samples around the centre, with
// a = above, r = row, b = below and - or + for the left or right column:
//   P = b+ - a-,  Q = b- - a+,  D = b0 - a0,  E = r+ - r-
//   Sobel:   V = P + Q + 2D,  H = (P - Q) + 2E
//   Prewitt: V = P + Q + D,   H = (Q - P) - E
// Each sum is taken in 16-bit words, for the even and for the odd bytes of a vector apart, which
// needs no shuffle of bytes between the halves of a register.
template <std::size_t N, bool kSobel>
struct EdgeVector {
    using Bytes = wide::Bytes<N>;
    using Words = wide::Words<N>;
    using SignedWords = wide::SignedWords<N>;

    const std::uint8_t* above;
    const std::uint8_t* row;
    const std::uint8_t* below;

    // The even bytes of `bytes` as words (kOdd false), or the odd ones.
    template <bool kOdd>
    LUMIVEX_KERNEL_INLINE static SignedWords half(const Bytes& bytes) {
        const Words words = reinterpret_cast<Words>(bytes);
        return reinterpret_cast<SignedWords>(kOdd ? words >> 8 : words & 0xFF);
    }

    // max(V, H) clamped to 0..255, for the even or the odd bytes.
    template <bool kOdd>
    LUMIVEX_KERNEL_INLINE static SignedWords stronger(const Bytes (&s)[8]) {
        enum { kAboveLeft, kAbove, kAboveRight, kLeft, kRight, kBelowLeft, kBelow, kBelowRight };
        const SignedWords p = half<kOdd>(s[kBelowRight]) - half<kOdd>(s[kAboveLeft]);
        const SignedWords q = half<kOdd>(s[kBelowLeft]) - half<kOdd>(s[kAboveRight]);
        const SignedWords d = half<kOdd>(s[kBelow]) - half<kOdd>(s[kAbove]);
        const SignedWords e = half<kOdd>(s[kRight]) - half<kOdd>(s[kLeft]);
        const SignedWords vertical = kSobel ? (p + q) + (d + d) : (p + q) + d;
        const SignedWords horizontal = kSobel ? (p - q) + (e + e) : (q - p) - e;
        const SignedWords zero{};
        return wide::min(wide::max(wide::max(vertical, horizontal), zero), zero + 255);
    }

    LUMIVEX_KERNEL_INLINE Bytes operator()(std::size_t i) const {
        const Bytes samples[8] = {wide::load<N>(above + i - 3), wide::load<N>(above + i),
                                  wide::load<N>(above + i + 3), wide::load<N>(row + i - 3),
                                  wide::load<N>(row + i + 3),   wide::load<N>(below + i - 3),
                                  wide::load<N>(below + i),     wide::load<N>(below + i + 3)};
        const Words even = reinterpret_cast<Words>(stronger<false>(samples));
        const Words odd = reinterpret_cast<Words>(stronger<true>(samples));
        return reinterpret_cast<Bytes>(even | odd << 8);
    }
};

// Through the cache whatever the cycle asks, as for the median.
template <std::size_t N, bool kSobel>
LUMIVEX_KERNEL_INLINE void edgeRowVectors(const std::uint8_t* above, const std::uint8_t* row,
                                          const std::uint8_t* below, std::uint8_t* target,
                                          int width, RowStores stores) {
    if (width < wide::kInteriorVectorWidth<N>) {
        if constexpr (kSobel) {
            sobelRowPlain(above, row, below, target, width, stores);
        } else {
            prewittRowPlain(above, row, below, target, width, stores);
        }
        return;
    }
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    const EdgeVector<N, kSobel> edge{above, row, below};
    wide::forEachVector<N>(Image::kBytesPerPixel, end, [&](std::size_t i) LUMIVEX_KERNEL_LAMBDA {
        wide::store(target + i, edge(i));
    });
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
