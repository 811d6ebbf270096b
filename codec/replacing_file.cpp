#include "codec/replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "codec/codec_error.h"
#include "codec/commit_group.h"
#include "codec/file_access.h"
#include "codec/temporary_files.h"

namespace lumivex {

namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file
// What a replaced file passes on: its permissions, not its set-ID and sticky bits, which the
// new file, owned by whoever saves, must not take from what may be another user's file.
constexpr mode_t kPermissionBits = 0777;
// As many links in a row as the kernel follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;
constexpr mode_t kSharedFolder = S_ISVTX | S_IWOTH;

// ".lumivex-" and 12 hex digits: short and of one length, so that any name the folder can hold
// can be replaced.
std::string temporaryName(std::mt19937_64& pick) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name = ".lumivex-000000000000.tmp";
    std::uint64_t bits = pick();
    for (std::size_t at = 9; at < 21; ++at, bits >>= 4) {
        name[at] = kDigits[bits & 15];
    }
    return name;
}

CodecError refusal(const std::string& path, const std::string& reason) {
    const std::string shown = displayPath(path);
    return CodecError("Cannot create file \"" + shown + "\". " + reason, shown);
}

// The kernel's protected_symlinks rule: a link is followed by its owner; by anyone else too,
// except in a sticky folder that all may write, where the link must be the folder owner's.
bool mayFollow(const struct stat& link, const struct stat& folder) {
    return link.st_uid == geteuid() || (folder.st_mode & kSharedFolder) != kSharedFolder ||
           link.st_uid == folder.st_uid;
}

// The file `path` names, each symbolic link in its last part followed where the kernel would
// follow it (the folders on the way the kernel itself follows when the new file is made).
std::string followLinks(const std::string& path) {
    std::string file = path;
    for (int links = 0; links < kMaxLinks; ++links) {
        struct stat link {};
        if (lstat(file.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return file;
        }
        const std::string folder = folderOf(file);
        struct stat parent {};
        if (stat(folder.empty() ? "." : folder.c_str(), &parent) != 0) {
            throw cannotCreateError(path, errno);
        }
        if (!mayFollow(link, parent)) {
            throw refusal(file,
                          "It is another user's symbolic link in a shared folder, "
                          "which is not followed");
        }
        // A pipe or a device is opened through the link, which may be one of /proc's that
        // name no path (/dev/stdout, /dev/fd/N).
        struct stat target {};
        if (stat(file.c_str(), &target) == 0 &&
            (S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode))) {
            return file;
        }
        char next[PATH_MAX];
        const ssize_t length = readlink(file.c_str(), next, sizeof next);
        if (length < 0 || static_cast<std::size_t>(length) == sizeof next) {
            throw cannotCreateError(path, length < 0 ? errno : ENAMETOOLONG);
        }
        const std::string linked(next, static_cast<std::size_t>(length));
        file = linked.front() == '/' ? linked : folder + linked;
    }
    throw cannotCreateError(path, ELOOP);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path)
    : path_(followLinks(path)), shownPath_(std::move(path)) {
    struct stat existing {};
    const bool exists = stat(path_.c_str(), &existing) == 0;
    if (exists && (S_ISFIFO(existing.st_mode) || S_ISCHR(existing.st_mode))) {
        openStream();
        return;
    }
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        throw refusal(shownPath_, "It is neither a file, a named pipe nor a character device");
    }
    if (exists) {
        if (const int reason = writeRefusal(path_, existing); reason != 0) {
            throw cannotCreateError(shownPath_, reason);
        }
    }

    std::mt19937_64 pick(std::random_device{}());
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporaryPath_ = folderOf(path_) + temporaryName(pick);
        fd = createTemporaryFile(temporaryPath_, kNewFileMode);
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

void ReplacingFile::openStream() {
    const int fd = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw cannotCreateError(shownPath_, errno);
    }
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const int reason = errno;
        close(fd);
        throw cannotCreateError(shownPath_, reason);
    }
}

void ReplacingFile::failCreate(int fd) {
    const int reason = errno;
    close(fd);
    discardTemporary();
    throw cannotCreateError(shownPath_, reason);
}

void ReplacingFile::discardTemporary() {
    unlink(temporaryPath_.c_str());
    forgetTemporaryFile(temporaryPath_);
    temporaryPath_.clear();
}

ReplacingFile::~ReplacingFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!temporaryPath_.empty()) {
        discardTemporary();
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

void ReplacingFile::closeStream(bool sync) {
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0 ||
        (sync && fsync(fileno(stream_)) != 0)) {
        failWrite(errno != 0 ? errno : EIO);  // a write failed earlier, its error number gone
    }
    std::FILE* stream = std::exchange(stream_, nullptr);
    if (std::fclose(stream) != 0) {
        failWrite(errno);
    }
}

void ReplacingFile::commit() {
    if (temporaryPath_.empty()) {
        closeStream(false);  // a pipe or a device: nothing to sync or rename
        return;
    }
    if (CommitGroup* group = CommitGroup::current()) {
        closeStream(false);
        if (!group->add({temporaryPath_, path_, shownPath_})) {
            failWrite(ECANCELED);
        }
        temporaryPath_.clear();  // the group's now
        return;
    }
    closeStream(true);
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        throw cannotCreateError(shownPath_, errno);
    }
    forgetTemporaryFile(temporaryPath_);
    temporaryPath_.clear();
    // A folder the user may write but not read cannot be opened to sync; the file is in place.
    if (const int folder = openFolder(folderOf(path_)); folder >= 0) {
        const int reason = syncFolder(folder);
        close(folder);
        if (reason != 0) {
            failWrite(reason);
        }
    }
}

}  // namespace lumivex
