#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace lumivex {

// Writes a file so that it appears whole or not at all: the bytes go to a new file in the
// target's folder, which commit() renames over the target. Until then an existing target keeps
// its content; a ReplacingFile destroyed without commit() removes what it wrote.
class ReplacingFile {
  public:
    // Throws the "Cannot create file" CodecError when the target cannot be replaced: a missing
    // folder, a folder the user may not write, an existing target that the user may not write
    // or that has no write permission bit at all (the read-only attribute of this system,
    // which binds root too), or a folder in its place.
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
    std::string path_;       // the target, symbolic links resolved
    std::string shownPath_;  // the target as the caller named it, for messages
    std::string temporaryPath_;
    std::FILE* stream_ = nullptr;
};

}  // namespace lumivex
