#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace lumivex::fuzzing {

// Writes one seed file; false, with the reason on stderr, when it cannot be written whole.
inline bool saveSeed(std::span<const std::uint8_t> bytes, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

}  // namespace lumivex::fuzzing
