#pragma once

// Every variant of the row kernels this build and processor can run, for checking that they all
// give the same bytes.

#include <algorithm>
#include <string>
#include <vector>

#include "core/instruction_set.h"
#include "core/row_stores.h"

namespace lumivex::testing {

struct KernelVariant {
    InstructionSet set;
    RowStores stores;

    std::string name() const {
        return std::string(instructionSetName(set)) +
               (stores == RowStores::Streamed ? " streamed" : " cached");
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
        variants.push_back({set, RowStores::Cached});
        variants.push_back({set, RowStores::Streamed});
    }
    return variants;
}

// Makes the kernels run as `variant` while it lives; then as chosen by default again.
class UsingKernelVariant {
  public:
    explicit UsingKernelVariant(KernelVariant variant) {
        useInstructionSet(variant.set);
        useRowStores(variant.stores);
    }
    ~UsingKernelVariant() {
        useInstructionSet(supportedInstructionSets().back());
        useRowStores(std::nullopt);
    }
    UsingKernelVariant(const UsingKernelVariant&) = delete;
    UsingKernelVariant& operator=(const UsingKernelVariant&) = delete;
};

}  // namespace lumivex::testing
