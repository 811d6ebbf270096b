/*
 * Works out how many bytes a decoded picture may take in this process and refuses larger ones
 * before they are allocated. The machine's memory, the cgroup files and the address space limit
 * each give a number or none, and the tightest is halved and capped at 4 GiB. The process's limits
 * and bound are computed at first use and then kept, so later changes to a cgroup or rlimit go
 * unnoticed. The admission checks compare against that bound, and inside a PictureBudgetScope a
 * picture also reserves its bytes there.
 */
#include "codec/memory_bound.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "codec/codec_error.h"
#include "codec/memory_budget.h"

namespace lumivex {

namespace {

// None means no known limit, not zero: 8 and none give 8, and only two nones give none.
std::optional<std::uint64_t> lesser(std::optional<std::uint64_t> a,
                                    std::optional<std::uint64_t> b) {
    if (!a || !b) {
        return a ? a : b;
    }
    return std::min(*a, *b);
}

std::optional<std::uint64_t> physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot tell; cast to unsigned, that would look like an
    // enormous memory.
    if (pages <= 0 || pageSize <= 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::optional<std::uint64_t> addressSpaceLimit() {
    rlimit limit{};
    // The soft limit is the one the kernel enforces. RLIM_INFINITY becomes none, so it does not
    // pass for a number of bytes.
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// A file that cannot be opened gives an empty text, which parseCgroupMemoryLimit reads as no
// limit. Reading to the end matters for /proc files, which report a size of 0.
std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::uint64_t> limitInFile(const std::filesystem::path& file) {
    return parseCgroupMemoryLimit(textOf(file));
}

// The tightest `fileName` limit of the cgroup `group` under `mount` and of its ancestors: a
// cgroup is bound by every limit above it.
std::optional<std::uint64_t> limitOnPath(const std::filesystem::path& mount,
                                         const std::string& group, const char* fileName) {
    std::optional<std::uint64_t> tightest = limitInFile(mount / fileName);
    // relative_path drops the leading slash, since joining an absolute path would discard `mount`.
    // For "/a/b" this visits a/b and then a; the mount itself was read above, as the loop stops at
    // the empty path.
    for (std::filesystem::path at = std::filesystem::path(group).relative_path(); !at.empty();
         at = at.parent_path()) {
        tightest = lesser(tightest, limitInFile(mount / at / fileName));
    }
    return tightest;
}

}  // namespace

std::optional<std::uint64_t> cgroupMemoryLimit(std::string_view groups,
                                               const std::filesystem::path& root) {
    std::istringstream lines{std::string(groups)};
    std::optional<std::uint64_t> tightest;
    for (std::string line; std::getline(lines, line);) {
        // hierarchy-id:controllers:path; version 2 has the id 0 and no controllers.
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        // Without any colon `first` + 1 wraps to 0 and the second search fails as well, so such a
        // line is skipped.
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        // Everything after the second colon, as a group's path may contain colons itself.
        const std::string group = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            tightest = lesser(tightest, limitOnPath(root, group, "memory.max"));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            // The added commas match whole controller names only. A line "4:cpu,memory:/x" leads
            // to memory/x/memory.limit_in_bytes under `root`. Where both versions are mounted, the
            // tightest of all lines wins.
            tightest =
                lesser(tightest, limitOnPath(root / "memory", group, "memory.limit_in_bytes"));
        }
    }
    return tightest;
}

std::optional<std::uint64_t> parseCgroupMemoryLimit(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    // The number must fill the whole text: "max", "12k" and a value beyond 64 bits all count as no
    // limit.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return bytes;
}

const MemoryLimits& processMemoryLimits() {
    static const MemoryLimits limits{
        physicalMemory(), cgroupMemoryLimit(textOf("/proc/self/cgroup"), "/sys/fs/cgroup"),
        addressSpaceLimit()};
    return limits;
}

std::uint64_t pictureMemoryBound(const MemoryLimits& limits) {
    constexpr std::uint64_t kFourGiB = std::uint64_t{4} << 30;
    const std::optional<std::uint64_t> tightest =
        lesser(lesser(limits.physical, limits.cgroup), limits.addressSpace);
    // A tightest limit of 6 GiB gives 3 GiB; 16 GiB would give 8 and is capped at 4.
    return tightest ? std::min(kFourGiB, *tightest / 2) : kFourGiB;
}

std::uint64_t pictureMemoryBound() {
    static const std::uint64_t bound = pictureMemoryBound(processMemoryLimits());
    return bound;
}

void checkPictureFitsMemory(std::uint64_t width, std::uint64_t height, const std::string& path) {
    // An empty picture has no row or column to allocate; its sides need only fit an Image.
    const std::uint64_t longest =
        width == 0 || height == 0 ? std::uint64_t{INT_MAX} : kLongestPictureSide;
    // Comes before the multiplication, which relies on it: the product is at most 3 x 2^48, and 0
    // for an empty picture.
    if (width > longest || height > longest) {
        throw pictureTooLargeError(path, width, height, longest);
    }
    PictureBudgetScope* const scope = PictureBudgetScope::current();
    const std::uint64_t bound =
        scope ? std::min(pictureMemoryBound(), scope->pictureBound()) : pictureMemoryBound();
    // With both sides at most 2^24 the bytes fit 64 bits.
    const std::uint64_t bytes = width * height * 3;
    // Under a bound of 4 GiB, 30,000 x 30,000 pixels pass with 2.7 billion bytes, while 40,000 x
    // 40,000 fail with 4.8 billion.
    if (bytes > bound) {
        throw outOfMemoryError(path, width, height, bound);
    }
    // Reserved last, after the checks that throw, so a refused picture takes nothing from the
    // shared budget.
    if (scope) {
        scope->reserve(bytes);
    }
}

void checkScratchFitsMemory(std::uint64_t bytes, std::uint64_t width, std::uint64_t height,
                            const std::string& path) {
    // The scratch is measured alone, without the picture's bytes or the scope's share; the sides
    // serve only the error message.
    if (bytes > pictureMemoryBound()) {
        throw outOfMemoryError(path, width, height, pictureMemoryBound());
    }
}

}  // namespace lumivex
