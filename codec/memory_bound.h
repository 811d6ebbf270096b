#pragma once

#include <cstdint>
#include <string>

namespace lumivex {

// The most bytes a decoded 24-bit picture may take: the lesser of 4 GiB and half the physical
// memory. Larger pictures fail at once instead of driving the machine into swap.
std::uint64_t pictureMemoryBound();

// Throws the out-of-memory CodecError, naming `path`, when a width x height 24-bit picture
// would exceed pictureMemoryBound() or the sides do not fit the image type.
void checkPictureFitsMemory(std::uint64_t width, std::uint64_t height, const std::string& path);

}  // namespace lumivex
