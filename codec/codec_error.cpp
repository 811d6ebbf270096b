/*
 * Builds the exceptions for failed reads and writes. Each function composes the message, puts the
 * path through displayPath and returns the CodecError by value, so that throwing it is left to the
 * caller. The path shown in the message is also the one that file() gives, while extra detail
 * travels separately in detail().
 */
#include "codec/codec_error.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace lumivex {

CodecError::CodecError(const std::string& message, std::string file, std::string detail)
    : std::runtime_error(message), file_(std::move(file)), detail_(std::move(detail)) {}

std::string displayPath(const std::string& path) {
    std::error_code error;
    // The error_code overload reports a failure in error instead of throwing a filesystem
    // exception, which would take the place of the error being described. On failure, and for an
    // empty path, the caller's text comes back unchanged.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error || path.empty() ? path : absolute.string();
}

CodecError streamReadError(const std::string& path, std::string detail) {
    return CodecError(kStreamReadError, displayPath(path), std::move(detail));
}

CodecError cannotOpenError(const std::string& path, int errorNumber) {
    // The number has to be errno as saved right after the failed call, since later calls may
    // overwrite it.
    return cannotOpenError(path, std::strerror(errorNumber));
}

CodecError cannotOpenError(const std::string& path, const std::string& reason) {
    const std::string shown = displayPath(path);
    return CodecError("Cannot open file \"" + shown + "\". " + reason, shown);
}

CodecError cannotCreateError(const std::string& path, int errorNumber) {
    const std::string shown = displayPath(path);
    return CodecError("Cannot create file \"" + shown + "\". " + std::strerror(errorNumber), shown);
}

CodecError cannotWriteError(const std::string& path, int errorNumber) {
    const std::string shown = displayPath(path);
    return CodecError("Cannot write file \"" + shown + "\". " + std::strerror(errorNumber), shown);
}

CodecError jpegError(const std::string& path, int messageCode, const std::string& libjpegText) {
    // Only the code goes into what(); libjpeg's own sentence is kept in detail().
    return CodecError("JPEG error #" + std::to_string(messageCode), displayPath(path), libjpegText);
}

CodecError outOfMemoryError(const std::string& path, std::uint64_t width, std::uint64_t height,
                            std::uint64_t bound) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    const std::string shown = displayPath(path);
    // Sides below 2^32 keep the pixel count in 64 bits; times 3 it may not be, so split it.
    const std::uint64_t pixels = width * height;
    // The need is rounded up and the bound below is rounded down, so the message never makes a
    // refused picture seem to fit. For 20000 x 10000 pixels, 190 whole units give 570 MiB and the
    // other 770560 pixels round up to 3, so 573 MiB.
    const std::uint64_t needMiB = pixels / kMiB * 3 + ((pixels % kMiB) * 3 + kMiB - 1) / kMiB;
    return CodecError("Out of memory: \"" + shown + "\" is " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels and would need " +
                          std::to_string(needMiB) + " MiB; pictures may take at most " +
                          std::to_string(bound / kMiB) + " MiB",
                      shown);
}

CodecError pictureTooLargeError(const std::string& path, std::uint64_t width, std::uint64_t height,
                                std::uint64_t longestSide) {
    const std::string shown = displayPath(path);
    return CodecError("Out of memory: \"" + shown + "\" is " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels; a side may be at most " +
                          std::to_string(longestSide) + " pixels",
                      shown);
}

}  // namespace lumivex
