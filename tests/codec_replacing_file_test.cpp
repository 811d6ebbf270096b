// A replaced file that cannot take the permissions of the file it replaces. fchmod is replaced
// here to fail on request, which is why this test is a program of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "codec/bmp_writer.h"
#include "codec/codec_error.h"
#include "tests/codec_scratch_folder.h"

namespace {

bool fchmodFails = false;

}  // namespace

extern "C" int fchmod(int fd, mode_t mode) {
    if (fchmodFails) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fchmod, fd, mode));
}

namespace lumivex {
namespace {

using testing::Bytes;
using testing::readBytes;
using testing::ScratchFolder;
using testing::writeBytes;

mode_t modeOf(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// A file saved over a private one must not come out readable by others: when the permissions
// cannot be carried over, the file is not replaced. A new file needs no fchmod.
TEST(ReplacingFileTest, ATargetWhosePermissionsCannotBeKeptIsNotReplaced) {
    ScratchFolder folder;
    const mode_t mask = umask(022);
    const std::string replaced = folder.file("private.bmp");
    writeBytes(replaced, {1, 2, 3});
    chmod(replaced.c_str(), 0600);

    fchmodFails = true;
    try {
        writeBmp(Image(2, 2), replaced);
        ADD_FAILURE() << "replaced";
    } catch (const CodecError& error) {
        EXPECT_EQ(error.what(), "Cannot create file \"" + replaced + "\". Operation not permitted");
    }
    writeBmp(Image(2, 2), folder.file("new.bmp"));
    fchmodFails = false;

    EXPECT_EQ(readBytes(replaced), (Bytes{1, 2, 3}));
    EXPECT_EQ(modeOf(replaced), 0600u);
    EXPECT_EQ(modeOf(folder.file("new.bmp")), 0644u);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"new.bmp", "private.bmp"}));
    umask(mask);
}

// Only the permission bits come over: the new file belongs to whoever saves, so a set-user-ID
// or set-group-ID bit of the old owner's file would lend the saver's rights to it.
TEST(ReplacingFileTest, AReplacedFileKeepsItsPermissionBitsOnly) {
    ScratchFolder folder;
    const std::string replaced = folder.file("tool.bmp");
    writeBytes(replaced, {1});
    chmod(replaced.c_str(), 06750);
    writeBmp(Image(2, 2), replaced);
    EXPECT_EQ(modeOf(replaced), 0750u);
}

}  // namespace
}  // namespace lumivex
