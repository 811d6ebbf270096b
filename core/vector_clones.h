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

// A kernel is a struct of static, LUMIVEX_KERNEL_INLINE bodies, each written once:
//   plain(...)                    the rule in plain C++, for every set (and for narrow rows);
//   avx2(...), avx512(...)        optional, intrinsics for one set;
//   template <N> vectors(...)     optional, core/wide_vectors.h code for N-byte vectors.
// LUMIVEX_KERNEL_VARIANTS(name, Kernel, (parameters), (arguments)) defines the function `name`,
// which runs the variant of kernelInstructionSet(): plain on the baseline; plain again
// compiled for SSSE3; avx2 or else vectors<32> or else plain compiled for AVX2; avx512 or else
// vectors<64> compiled for AVX-512, and a kernel with neither runs its AVX2 variant there.
#if LUMIVEX_X86_KERNELS

namespace lumivex::kernel_variants {

template <class Kernel>
concept HasAvx512 = requires {
    &Kernel::avx512;
}
|| requires {
    &Kernel::template vectors<64>;
};

template <class Kernel, class... Args>
LUMIVEX_AVX2_INLINE void runAvx2(Args&&... args) {
    if constexpr (requires { Kernel::avx2(args...); }) {
        Kernel::avx2(args...);
    } else if constexpr (requires { Kernel::template vectors<32>(args...); }) {
        Kernel::template vectors<32>(args...);
    } else {
        Kernel::plain(args...);
    }
}

template <class Kernel, class... Args>
LUMIVEX_AVX512_INLINE void runAvx512(Args&&... args) {
    if constexpr (requires { Kernel::avx512(args...); }) {
        Kernel::avx512(args...);
    } else if constexpr (requires { Kernel::template vectors<64>(args...); }) {
        Kernel::template vectors<64>(args...);
    } else {
        runAvx2<Kernel>(args...);
    }
}

}  // namespace lumivex::kernel_variants

#define LUMIVEX_KERNEL_VARIANTS(name, Kernel, parameters, arguments)           \
    [[maybe_unused]] LUMIVEX_SSSE3 static void name##ForSsse3 parameters {     \
        Kernel::plain arguments;                                               \
    }                                                                          \
    [[maybe_unused]] LUMIVEX_AVX2 static void name##ForAvx2 parameters {       \
        ::lumivex::kernel_variants::runAvx2<Kernel> arguments;                 \
    }                                                                          \
    [[maybe_unused]] LUMIVEX_AVX512 static void name##ForAvx512 parameters {   \
        ::lumivex::kernel_variants::runAvx512<Kernel> arguments;               \
    }                                                                          \
    void name parameters {                                                     \
        switch (::lumivex::kernelInstructionSet()) {                           \
            case ::lumivex::InstructionSet::Avx512:                            \
                if constexpr (::lumivex::kernel_variants::HasAvx512<Kernel>) { \
                    return name##ForAvx512 arguments;                          \
                }                                                              \
                [[fallthrough]];                                               \
            case ::lumivex::InstructionSet::Avx2:                              \
                return name##ForAvx2 arguments;                                \
            case ::lumivex::InstructionSet::Ssse3:                             \
                return name##ForSsse3 arguments;                               \
            case ::lumivex::InstructionSet::Baseline:                          \
                break;                                                         \
        }                                                                      \
        Kernel::plain arguments;                                               \
    }                                                                          \
    static_assert(true)

#else
#define LUMIVEX_KERNEL_VARIANTS(name, Kernel, parameters, arguments) \
    void name parameters {                                           \
        Kernel::plain arguments;                                     \
    }                                                                \
    static_assert(true)
#endif
