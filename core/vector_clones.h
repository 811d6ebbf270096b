#pragma once

#include <type_traits>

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
// An x86 body of KernelBodies, or an x86 base of a kernel, which builds without x86 kernels
// have not.
#define LUMIVEX_X86_BODY(body) body
#define LUMIVEX_X86_BASE(base) : base
#else
#define LUMIVEX_X86_KERNELS 0
#define LUMIVEX_X86_BODY(body) nullptr
#define LUMIVEX_X86_BASE(base)
#endif

// A kernel is a struct of static, LUMIVEX_KERNEL_INLINE bodies, each written once:
//   plain(...)                    the rule in plain C++, for every set (and for narrow rows);
//   avx2(...), avx512(...)        optional, intrinsics for one set;
//   template <N> vectors(...)     optional, core/wide_vectors.h code for N-byte vectors;
// or KernelBodies of separate functions. runKernel<Kernel>(arguments...) runs the variant of
// kernelInstructionSet(): plain on the baseline; plain again compiled for SSSE3; avx2 or else
// vectors<32> or else plain compiled for AVX2; avx512 or else vectors<64> compiled for
// AVX-512, and a kernel with neither runs its AVX2 variant there.

namespace lumivex {

// A kernel of separate functions: the plain body, and the AVX2 and AVX-512 ones where it has
// them (nullptr where it has none).
template <auto kPlain, auto kAvx2 = nullptr, auto kAvx512 = nullptr>
struct KernelBodies {
    static constexpr auto plain = kPlain;
    static constexpr auto avx2 = kAvx2;
    static constexpr auto avx512 = kAvx512;
};

namespace kernel_variants {

// The parameters of a kernel are those of its plain body.
template <class Kernel>
using Signature = std::remove_pointer_t<std::remove_cv_t<decltype(Kernel::plain)>>;

template <class Kernel, class Function>
struct Variants;

#if LUMIVEX_X86_KERNELS

// One clone of the kernel a set, each compiled for its set, with the bodies inlined into it.
template <class Kernel, class... Parameters>
struct Variants<Kernel, void(Parameters...)> {
    static constexpr bool kOwnAvx512 = requires(Parameters... arguments) {
        Kernel::avx512(arguments...);
    }
    || requires(Parameters... arguments) { Kernel::template vectors<64>(arguments...); };

    LUMIVEX_SSSE3 static void ssse3(Parameters... arguments) { Kernel::plain(arguments...); }

    LUMIVEX_AVX2 static void avx2(Parameters... arguments) {
        if constexpr (requires { Kernel::avx2(arguments...); }) {
            Kernel::avx2(arguments...);
        } else if constexpr (requires { Kernel::template vectors<32>(arguments...); }) {
            Kernel::template vectors<32>(arguments...);
        } else {
            Kernel::plain(arguments...);
        }
    }

    LUMIVEX_AVX512 static void avx512(Parameters... arguments) {
        if constexpr (requires { Kernel::avx512(arguments...); }) {
            Kernel::avx512(arguments...);
        } else {
            Kernel::template vectors<64>(arguments...);
        }
    }

    static void run(Parameters... arguments) {
        switch (kernelInstructionSet()) {
            case InstructionSet::Avx512:
                if constexpr (kOwnAvx512) {
                    return avx512(arguments...);
                }
                [[fallthrough]];
            case InstructionSet::Avx2:
                return avx2(arguments...);
            case InstructionSet::Ssse3:
                return ssse3(arguments...);
            case InstructionSet::Baseline:
                break;
        }
        Kernel::plain(arguments...);
    }
};

#else

template <class Kernel, class... Parameters>
struct Variants<Kernel, void(Parameters...)> {
    static void run(Parameters... arguments) { Kernel::plain(arguments...); }
};

#endif

}  // namespace kernel_variants

template <class Kernel, class... Arguments>
LUMIVEX_KERNEL_INLINE void runKernel(Arguments&&... arguments) {
    kernel_variants::Variants<Kernel, kernel_variants::Signature<Kernel>>::run(
        static_cast<Arguments&&>(arguments)...);
}

}  // namespace lumivex
