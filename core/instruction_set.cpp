#include "core/instruction_set.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/vector_clones.h"

namespace lumivex {

namespace {

std::vector<InstructionSet> detectSupported() {
    std::vector<InstructionSet> sets{InstructionSet::Baseline};
#if LUMIVEX_X86_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3")) {
        sets.push_back(InstructionSet::Ssse3);
    }
    // AVX2 needs the operating system to save the wide registers; the check includes that.
    if (__builtin_cpu_supports("avx2")) {
        sets.push_back(InstructionSet::Avx2);
        // The 512-bit kernels use byte and word lanes (BW), masked 256-bit forms (VL), byte
        // permutes across the register (VBMI) and multiply-adds of bytes (VNNI); the checks
        // include the OS's saving of the mask and upper registers.
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
            __builtin_cpu_supports("avx512vnni")) {
            sets.push_back(InstructionSet::Avx512);
        }
    }
#endif
    return sets;
}

const std::vector<InstructionSet>& supported() {
    static const std::vector<InstructionSet> sets = detectSupported();
    return sets;
}

std::atomic<InstructionSet>& inUse() {
    static std::atomic<InstructionSet> set{supported().back()};
    return set;
}

}  // namespace

std::string_view instructionSetName(InstructionSet set) {
    switch (set) {
        case InstructionSet::Baseline:
            return "baseline";
        case InstructionSet::Ssse3:
            return "ssse3";
        case InstructionSet::Avx2:
            return "avx2";
        case InstructionSet::Avx512:
            return "avx512";
    }
    return "unknown";
}

std::span<const InstructionSet> supportedInstructionSets() {
    return supported();
}

InstructionSet kernelInstructionSet() {
    return inUse().load(std::memory_order_relaxed);
}

void useInstructionSet(InstructionSet set) {
    if (std::find(supported().begin(), supported().end(), set) == supported().end()) {
        throw std::invalid_argument("instruction set " + std::string(instructionSetName(set)) +
                                    " is not supported here");
    }
    inUse().store(set, std::memory_order_relaxed);
}

}  // namespace lumivex
