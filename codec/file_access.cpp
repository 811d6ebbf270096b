#include "codec/file_access.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lumivex {

bool isReadOnlyFile(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return false;
    }
    return (status.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
}

}  // namespace lumivex
