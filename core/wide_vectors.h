#pragma once

// Byte vectors in the compiler's own vector types, for kernels written once for any vector size:
// 32 bytes compiled for AVX2 and 64 bytes compiled for AVX-512 give the same instructions as
// intrinsics would, one register a vector.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/store_instructions.h"
#include "core/vector_clones.h"

#if LUMIVEX_X86_KERNELS

// Every function that takes or gives these vectors is inlined into its kernel, so no call ever
// passes one by the ABI that the compilers warn has changed for them; the warning holds for the
// kernels' files too, which is why it is not popped again.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lumivex::wide {

// N bytes, and the same bytes as N / 2 little-endian words, unsigned and signed. (GCC keeps the
// vector size of a type only where the size is not a template parameter.)
template <std::size_t N>
struct VectorTypes;

template <>
struct VectorTypes<32> {
    typedef std::uint8_t Bytes __attribute__((vector_size(32)));
    typedef std::uint16_t Words __attribute__((vector_size(32)));
    typedef std::int16_t SignedWords __attribute__((vector_size(32)));
};

template <>
struct VectorTypes<64> {
    typedef std::uint8_t Bytes __attribute__((vector_size(64)));
    typedef std::uint16_t Words __attribute__((vector_size(64)));
    typedef std::int16_t SignedWords __attribute__((vector_size(64)));
};

template <std::size_t N>
using Bytes = typename VectorTypes<N>::Bytes;
template <std::size_t N>
using Words = typename VectorTypes<N>::Words;
template <std::size_t N>
using SignedWords = typename VectorTypes<N>::SignedWords;

template <std::size_t N>
LUMIVEX_KERNEL_INLINE Bytes<N> load(const std::uint8_t* bytes) {
    Bytes<N> vector;
    std::memcpy(&vector, bytes, N);
    return vector;
}

template <class Vector>
LUMIVEX_KERNEL_INLINE void store(std::uint8_t* bytes, const Vector& vector) {
    std::memcpy(bytes, &vector, sizeof vector);
}

template <class Vector>
LUMIVEX_KERNEL_INLINE Vector min(const Vector& a, const Vector& b) {
    return a < b ? a : b;
}

template <class Vector>
LUMIVEX_KERNEL_INLINE Vector max(const Vector& a, const Vector& b) {
    return a < b ? b : a;
}

// The narrowest image row whose interior, 3 x (width - 2) bytes, holds one vector of N bytes.
template <std::size_t N>
constexpr int kInteriorVectorWidth = 2 + static_cast<int>((N + 2) / 3);

// Calls write(i) for offsets from `begin` in steps of N and a last one of `end` - N, so that the
// N bytes from each offset on cover `begin` to `end` - 1 (end - begin >= N) and nothing outside.
// The last vector may overlap the one before and write its bytes again.
template <std::size_t N, class Write>
LUMIVEX_KERNEL_INLINE void forEachVector(std::size_t begin, std::size_t end, const Write& write) {
    std::size_t i = begin;
    for (; i + N <= end; i += N) {
        write(i);
    }
    if (i < end) {
        write(end - N);
    }
}

// The vectors<N> body of a 3 x 3 row kernel whose N-byte code, Kernel::wideRow<N>, needs a row
// whose interior holds one vector: narrower rows take Kernel::plain.
template <class Kernel>
struct InteriorRowVectors {
    template <std::size_t N>
    LUMIVEX_KERNEL_INLINE static void vectors(const std::uint8_t* above, const std::uint8_t* row,
                                              const std::uint8_t* below, std::uint8_t* target,
                                              int width, StoreInstructions stores) {
        if (width < kInteriorVectorWidth<N>) {
            Kernel::plain(above, row, below, target, width, stores);
            return;
        }
        Kernel::template wideRow<N>(above, row, below, target, width);
    }
};

}  // namespace lumivex::wide

#endif
