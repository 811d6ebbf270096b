#pragma once

#include <span>
#include <string_view>

namespace lumivex {

// The instruction sets the row kernels are built for. Every kernel runs with the best one that
// both this build and the processor have, unless a test or benchmark asks for another.
enum class InstructionSet {
    Baseline,  // the compiler's plain target: x86-64 (SSE2) here
    Ssse3,
    Avx2,
    Avx512,  // AVX-512 F, BW, VL, VBMI and VNNI together
};

std::string_view instructionSetName(InstructionSet set);

// The sets this build has kernels for and this processor runs, Baseline first and best last.
std::span<const InstructionSet> supportedInstructionSets();

// The set the kernels run with.
InstructionSet kernelInstructionSet();

// Makes every kernel run with `set` from now on, for comparing the variants with each other.
// Throws std::invalid_argument for a set that supportedInstructionSets() does not list.
void useInstructionSet(InstructionSet set);

}  // namespace lumivex
