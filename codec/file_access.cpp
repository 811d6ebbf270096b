/*
 * Decides whether an existing file may be written, from its type and permission bits first and
 * then by asking the system.
 */
#include "codec/file_access.h"

#include <unistd.h>

#include <cerrno>

namespace lumivex {

int writeRefusal(const std::string& path, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    // Tested before access(), which would let root write despite the missing bits.
    if ((status.st_mode & 0222) == 0) {
        return EACCES;
    }
    return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

bool isReadOnlyFile(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return false;
    }
    return writeRefusal(path, status) != 0;
}

}  // namespace lumivex
