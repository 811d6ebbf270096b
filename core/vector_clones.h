#pragma once

#include "core/instruction_set.h"

// Row kernels come in one variant per instruction set, and each call runs the variant of
// kernelInstructionSet(): plain C++ compiled for the baseline and again for SSSE3 (the byte
// loops vectorise well once three-byte pixels can be shuffled), and for AVX2 and AVX-512 either
// the same C++, intrinsics where the compiler's code falls short, or one kernel written in the
// compiler's vector types at each set's register size (core/wide_vectors.h).
//
// A kernel's plain body is LUMIVEX_KERNEL_INLINE, so that it is compiled anew inside each
// variant; so must be every helper it calls in its loops.
#if defined(__GNUC__) || defined(__clang__)
#define LUMIVEX_KERNEL_INLINE inline __attribute__((always_inline))
// For a lambda inside a kernel's plain body, which is inlined with it into each variant.
#define LUMIVEX_KERNEL_LAMBDA __attribute__((always_inline))
#else
#define LUMIVEX_KERNEL_INLINE inline
#define LUMIVEX_KERNEL_LAMBDA
#endif

#if defined(LUMIVEX_VECTOR_CLONES) && defined(__x86_64__) && \
    (defined(__GNUC__) || defined(__clang__))
#define LUMIVEX_X86_KERNELS 1
#define LUMIVEX_SSSE3 __attribute__((target("ssse3")))
#define LUMIVEX_AVX2 __attribute__((target("avx2")))
#define LUMIVEX_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))
// For a lambda inside an AVX2 kernel, which does not take its enclosing function's target.
#define LUMIVEX_AVX2_LAMBDA __attribute__((always_inline, target("avx2")))
// Exactly the features that instruction_set.cpp checks before it offers Avx512.
#define LUMIVEX_AVX512_TARGET "avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni"
#define LUMIVEX_AVX512 __attribute__((target(LUMIVEX_AVX512_TARGET)))
#define LUMIVEX_AVX512_INLINE inline __attribute__((always_inline, target(LUMIVEX_AVX512_TARGET)))
#define LUMIVEX_AVX512_LAMBDA __attribute__((always_inline, target(LUMIVEX_AVX512_TARGET)))
#else
#define LUMIVEX_X86_KERNELS 0
#endif

// The body of a kernel `name`: calls nameAvx2, nameSsse3 or namePlain with the arguments,
// whichever the instruction set in use asks for. A kernel without an AVX-512 variant runs its
// AVX2 one on an AVX-512 processor; one with nameAvx512 uses LUMIVEX_DISPATCH_AVX512.
#if LUMIVEX_X86_KERNELS
#define LUMIVEX_DISPATCH(name, ...)               \
    switch (::lumivex::kernelInstructionSet()) {  \
        case ::lumivex::InstructionSet::Avx512:   \
        case ::lumivex::InstructionSet::Avx2:     \
            return name##Avx2(__VA_ARGS__);       \
        case ::lumivex::InstructionSet::Ssse3:    \
            return name##Ssse3(__VA_ARGS__);      \
        case ::lumivex::InstructionSet::Baseline: \
            break;                                \
    }                                             \
    return name##Plain(__VA_ARGS__)
#define LUMIVEX_DISPATCH_AVX512(name, ...)        \
    switch (::lumivex::kernelInstructionSet()) {  \
        case ::lumivex::InstructionSet::Avx512:   \
            return name##Avx512(__VA_ARGS__);     \
        case ::lumivex::InstructionSet::Avx2:     \
            return name##Avx2(__VA_ARGS__);       \
        case ::lumivex::InstructionSet::Ssse3:    \
            return name##Ssse3(__VA_ARGS__);      \
        case ::lumivex::InstructionSet::Baseline: \
            break;                                \
    }                                             \
    return name##Plain(__VA_ARGS__)
#else
#define LUMIVEX_DISPATCH(name, ...) return name##Plain(__VA_ARGS__)
#define LUMIVEX_DISPATCH_AVX512(name, ...) return name##Plain(__VA_ARGS__)
#endif
