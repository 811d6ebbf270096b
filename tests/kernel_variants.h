#pragma once

// Every variant of the row kernels this build and processor can run, for checking that they all
// give the same bytes.

#include <algorithm>
#include <string>
#include <vector>

#include "core/bands.h"
#include "core/instruction_set.h"
#include "core/store_instructions.h"

namespace lumivex::testing {

struct KernelVariant {
    InstructionSet set;
    StoreInstructions stores;

    std::string name() const {
        return std::string(instructionSetName(set)) +
               (stores == StoreInstructions::Streamed ? " streamed" : " cached");
    }
};

inline bool supported(InstructionSet set) {
    const auto sets = supportedInstructionSets();
    return std::find(sets.begin(), sets.end(), set) != sets.end();
}

// Each supported instruction set with cached and with streamed stores.
inline std::vector<KernelVariant> kernelVariants() {
    std::vector<KernelVariant> variants;
    for (InstructionSet set : supportedInstructionSets()) {
        variants.push_back({set, StoreInstructions::Cached});
        variants.push_back({set, StoreInstructions::Streamed});
    }
    return variants;
}

// Makes the kernels run as `variant` while it lives; then as chosen by default again.
class UsingKernelVariant {
  public:
    explicit UsingKernelVariant(KernelVariant variant) {
        useInstructionSet(variant.set);
        useStoreInstructions(variant.stores);
    }
    ~UsingKernelVariant() {
        useInstructionSet(supportedInstructionSets().back());
        useStoreInstructions(std::nullopt);
    }
    UsingKernelVariant(const UsingKernelVariant&) = delete;
    UsingKernelVariant& operator=(const UsingKernelVariant&) = delete;
};

// Thread counts for the bands: one, two, an odd count whose bands begin on odd and even rows,
// and more than most test pictures have rows.
inline constexpr int kBandThreads[] = {1, 2, 3, 8};

// Makes every command split its rows into `threads` bands however small the picture, while it
// lives; then as by default again.
class UsingBands {
  public:
    explicit UsingBands(int threads) {
        useCommandThreads(threads);
        useBandBytes(1);
    }
    ~UsingBands() {
        useCommandThreads(std::nullopt);
        useBandBytes(std::nullopt);
    }
    UsingBands(const UsingBands&) = delete;
    UsingBands& operator=(const UsingBands&) = delete;
};

}  // namespace lumivex::testing
