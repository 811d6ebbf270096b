#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace lumivex {

// Writes a file so that it appears whole or not at all: the bytes go to a new file in the
// target's folder, which commit() syncs, renames over the target and makes durable with an
// fsync of the folder (or hands to the thread's CommitGroup). Until then an existing target
// keeps its content; a ReplacingFile destroyed without commit() removes what it wrote, and a
// terminating signal does too (see handleTerminatingSignals).
//
// The new file belongs to the user who saves, with that user's group (or the folder's, where
// the folder says so): a replaced file's owner and group are not carried over, and neither are
// its set-user-ID, set-group-ID and sticky bits. It gets the replaced file's permission bits, or
// the target is not replaced; a new target gets 0666 less the umask.
//
// A target that is a named pipe or a character device is written as a stream, in place. A
// symbolic link is followed only where the kernel's protected_symlinks rule would follow it:
// in a sticky folder that all may write, only a link of the saver's or of the folder's owner.
class ReplacingFile {
  public:
    // Throws the "Cannot create file" CodecError when the target cannot be replaced: a missing
    // folder, a folder the user may not write, an existing target that the user may not write
    // or that has no write permission bit at all (the read-only attribute of this system,
    // which binds root too), a folder, socket or block device in its place, a link that is not
    // followed, or permission bits the new file cannot take.
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // For libjpeg's stdio destination; writers that use it check the outcome with commit().
    std::FILE* stream() const { return stream_; }

    // Throws the "Cannot write file" CodecError when the bytes cannot be written.
    void write(std::span<const std::uint8_t> bytes);

    // Flushes, syncs and puts the file in the target's place; throws CodecError on failure.
    void commit();

    // The "Cannot write file" CodecError for the error number of a failed write.
    [[noreturn]] void failWrite(int errorNumber) const;

  private:
    // Opens the named pipe or device at path_ for writing in place.
    void openStream();
    // Closes and removes the new file `fd` and throws "Cannot create file" with errno's reason.
    [[noreturn]] void failCreate(int fd);
    // Flushes and closes stream_; throws "Cannot write file" on failure.
    void closeStream(bool sync);
    void discardTemporary();

    std::string path_;           // the target, symbolic links followed
    std::string shownPath_;      // the target as the caller named it, for messages
    std::string temporaryPath_;  // empty when writing a stream in place
    std::FILE* stream_ = nullptr;
};

}  // namespace lumivex
