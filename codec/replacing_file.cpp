#include "codec/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <utility>

#include "codec/codec_error.h"
#include "codec/file_access.h"

namespace lumivex {

namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file
// What a replaced file passes on: its permissions, not its set-ID and sticky bits, which the
// new file, owned by whoever saves, must not take from what may be another user's file.
constexpr mode_t kPermissionBits = 0777;

// The folder part of `path` with its separator, or "" for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)), shownPath_(path_) {
    // Replace what a symbolic link points to, not the link.
    std::error_code error;
    if (std::filesystem::is_symlink(path_, error)) {
        const std::filesystem::path target = std::filesystem::canonical(path_, error);
        if (!error) {
            path_ = target.string();
        }
    }
    struct stat existing {};
    const bool exists = stat(path_.c_str(), &existing) == 0;
    if (exists) {
        if (const int refusal = writeRefusal(path_, existing); refusal != 0) {
            throw cannotCreateError(shownPath_, refusal);
        }
    }

    std::random_device seed;
    std::mt19937 pick(seed());
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporaryPath_ =
            folderOf(path_) + "." + nameOf(path_) + "." + std::to_string(pick() % 1000000) + ".tmp";
        fd = open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        const int reason = errno;
        temporaryPath_.clear();
        throw cannotCreateError(shownPath_, reason);
    }
    if (exists && fchmod(fd, existing.st_mode & kPermissionBits) != 0) {
        failCreate(fd);
    }
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        failCreate(fd);
    }
}

void ReplacingFile::failCreate(int fd) {
    const int reason = errno;
    close(fd);
    unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    throw cannotCreateError(shownPath_, reason);
}

ReplacingFile::~ReplacingFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!temporaryPath_.empty()) {
        unlink(temporaryPath_.c_str());
    }
}

void ReplacingFile::write(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
        failWrite(errno);
    }
}

void ReplacingFile::failWrite(int errorNumber) const {
    throw cannotWriteError(shownPath_, errorNumber);
}

void ReplacingFile::commit() {
    if (std::fflush(stream_) != 0 || fsync(fileno(stream_)) != 0) {
        failWrite(errno);
    }
    std::FILE* stream = std::exchange(stream_, nullptr);
    if (std::fclose(stream) != 0) {
        failWrite(errno);
    }
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        throw cannotCreateError(shownPath_, errno);
    }
    temporaryPath_.clear();
}

}  // namespace lumivex
