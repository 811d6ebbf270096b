#pragma once

#include <sys/stat.h>

#include <string>

namespace lumivex {

// The read-only rule of this system, for the existing file at `path` that `status` describes:
// errno's reason why it may not be written, or 0. A file with no write permission bit at all is
// read-only (EACCES), which binds root too; so is one the user may not write (the reason
// access() gives). A folder is no file to write (EISDIR).
int writeRefusal(const std::string& path, const struct stat& status);

// True for an existing file, not a folder, that writeRefusal refuses. False when the file
// cannot be examined.
bool isReadOnlyFile(const std::string& path);

}  // namespace lumivex
