#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumivex {

// The longest side of a picture Lumivex reads: 2^24 pixels, stb_image's default. Far beyond any
// camera, scanner or stitched panorama, and every row of bytes of the longest, even at 16 bytes
// a pixel, fits 32 bits.
constexpr std::uint64_t kLongestPictureSide = std::uint64_t{1} << 24;

// What the process may use, by each measure: bytes, or none where no limit is known.
struct MemoryLimits {
    std::optional<std::uint64_t> physical;      // the machine's memory
    std::optional<std::uint64_t> cgroup;        // the cgroup's memory.max, the tightest on the path
    std::optional<std::uint64_t> addressSpace;  // RLIMIT_AS
};

// This process's limits, read once.
const MemoryLimits& processMemoryLimits();

// The most bytes a decoded 24-bit picture may take under `limits`: the lesser of 4 GiB and half
// of each limit. Larger pictures fail at once instead of driving the machine into swap or the
// process into the kernel's out-of-memory killer.
std::uint64_t pictureMemoryBound(const MemoryLimits& limits);

// pictureMemoryBound() of this process.
std::uint64_t pictureMemoryBound();

// A cgroup memory.max or memory.limit_in_bytes file's text: its bytes, or none for "max" or
// text that is not a number.
std::optional<std::uint64_t> parseCgroupMemoryLimit(std::string_view text);

// The tightest memory limit of the cgroups that `groups` (the text of /proc/self/cgroup) names,
// and of their ancestors, under the cgroup file systems at `root` (/sys/fs/cgroup): version 2's
// memory.max, version 1's memory/.../memory.limit_in_bytes.
std::optional<std::uint64_t> cgroupMemoryLimit(std::string_view groups,
                                               const std::filesystem::path& root);

// Where every reader admits a width x height picture, after its header and before it allocates:
// throws the out-of-memory CodecError, naming `path`, when a side exceeds kLongestPictureSide (or
// INT_MAX, for an empty picture) or the 24-bit picture pictureMemoryBound(); inside a
// PictureBudgetScope also when it exceeds the scope's share, and else waits there for that share of
// the budget.
void checkPictureFitsMemory(std::uint64_t width, std::uint64_t height, const std::string& path);

// Where a reader admits the `bytes` of scratch it keeps beside a width x height picture (rows of
// the file's own form, which may be wider than the picture's): throws the out-of-memory
// CodecError, naming `path`, when they alone exceed pictureMemoryBound().
void checkScratchFitsMemory(std::uint64_t bytes, std::uint64_t width, std::uint64_t height,
                            const std::string& path);

}  // namespace lumivex
