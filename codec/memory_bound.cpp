#include "codec/memory_bound.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "codec/codec_error.h"

namespace lumivex {

std::uint64_t pictureMemoryBound() {
    static const std::uint64_t bound = [] {
        constexpr std::uint64_t kFourGiB = std::uint64_t{4} << 30;
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0) {
            return kFourGiB;
        }
        const std::uint64_t physical =
            static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
        return std::min(kFourGiB, physical / 2);
    }();
    return bound;
}

void checkPictureFitsMemory(std::uint64_t width, std::uint64_t height, const std::string& path) {
    const std::uint64_t bound = pictureMemoryBound();
    const bool sidesFit = width <= INT_MAX && height <= INT_MAX;
    // With both sides below 2^31 the product cannot overflow.
    if (!sidesFit || (width != 0 && height > bound / 3 / width)) {
        throw outOfMemoryError(path, width, height, bound);
    }
}

}  // namespace lumivex
