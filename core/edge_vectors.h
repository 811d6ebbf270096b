#pragma once

// The Sobel and Prewitt row kernels on vectors of N bytes: edges.cpp builds the 64-byte ones for
// AVX-512, and the tests build them for AVX2 as well, where AVX-512 is missing.

#include <cstddef>
#include <cstdint>

#include "core/byte_size.h"
#include "core/image.h"
#include "core/wide_vectors.h"

#if LUMIVEX_X86_KERNELS

namespace lumivex::wide {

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
        return min(max(max(vertical, horizontal), zero), zero + 255);
    }

    LUMIVEX_KERNEL_INLINE Bytes operator()(std::size_t i) const {
        const Bytes samples[8] = {load<N>(above + i - 3), load<N>(above + i),
                                  load<N>(above + i + 3), load<N>(row + i - 3),
                                  load<N>(row + i + 3),   load<N>(below + i - 3),
                                  load<N>(below + i),     load<N>(below + i + 3)};
        const Words even = reinterpret_cast<Words>(stronger<false>(samples));
        const Words odd = reinterpret_cast<Words>(stronger<true>(samples));
        return reinterpret_cast<Bytes>(even | odd << 8);
    }
};

// The Sobel (kSobel) or Prewitt row kernel on N bytes at once, for a row of at least
// kInteriorVectorWidth<N> pixels; through the cache, as for the median.
template <std::size_t N, bool kSobel>
LUMIVEX_KERNEL_INLINE void edgeRow(const std::uint8_t* above, const std::uint8_t* row,
                                   const std::uint8_t* below, std::uint8_t* target, int width) {
    const std::size_t end = pixelBytes(width - 1);
    const EdgeVector<N, kSobel> edge{above, row, below};
    forEachVector<N>(Image::kBytesPerPixel, end,
                     [&](std::size_t i) LUMIVEX_KERNEL_LAMBDA { store(target + i, edge(i)); });
}

}  // namespace lumivex::wide

#endif
