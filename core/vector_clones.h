#pragma once

// Row kernels are compiled once per instruction set and the best one for the running processor
// is picked at load time: the byte loops vectorise well with AVX2 and need at least SSSE3 for
// the three-byte pixel shuffles, while plain x86-64 gets scalar code.
// Helpers of a row kernel must be inlined into each of its clones to be compiled for its
// instruction set.
#if defined(__GNUC__) || defined(__clang__)
#define LUMIVEX_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define LUMIVEX_KERNEL_INLINE inline
#endif

#if defined(LUMIVEX_VECTOR_CLONES) && defined(__x86_64__) && \
    (defined(__GNUC__) || defined(__clang__))
#define LUMIVEX_ROW_KERNEL __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define LUMIVEX_ROW_KERNEL
#endif
