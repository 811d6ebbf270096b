// What ReplacingFile does with the target's name and the system calls it makes. fchmod is
// replaced here to fail on request, and fsync to be watched, which is why this test is a program
// of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "codec/bmp_writer.h"
#include "codec/codec_error.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace {

bool fchmodFails = false;

// One fsync as the writer made it: of a folder or of a file, and whether the watched target
// existed at that moment.
struct Sync {
    bool folder;
    ino_t inode;
    bool targetExisted;
};
std::string watchedTarget;
std::vector<Sync> syncs;

}  // namespace

extern "C" int fchmod(int fd, mode_t mode) {
    if (fchmodFails) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fchmod, fd, mode));
}

extern "C" int fsync(int fd) {
    struct stat status {};
    fstat(fd, &status);
    syncs.push_back(
        {S_ISDIR(status.st_mode), status.st_ino, access(watchedTarget.c_str(), F_OK) == 0});
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace lumivex {
namespace {

using testing::Bytes;
using testing::randomImage;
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

// The temporary name is of one short length, so the longest name a folder can hold is written.
TEST(ReplacingFileTest, ANameOfTheLongestLengthIsWrittenAndReplaced) {
    ScratchFolder folder;
    const std::string longest = folder.file(std::string(251, 'n') + ".bmp");
    writeBmp(Image(2, 2), longest);
    writeBmp(randomImage(3, 2, 1), longest);
    ScratchFolder reference;
    writeBmp(randomImage(3, 2, 1), reference.file("r.bmp"));
    EXPECT_EQ(readBytes(longest), readBytes(reference.file("r.bmp")));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{std::string(251, 'n') + ".bmp"}));
}

// The data reach the disk before the rename, and the folder is synced after it, so that neither
// an empty file nor the old one is found under the name after a power loss.
TEST(ReplacingFileTest, TheFileIsSyncedBeforeTheRenameAndItsFolderAfter) {
    ScratchFolder folder;
    watchedTarget = folder.file("synced.bmp");
    syncs.clear();
    writeBmp(Image(2, 2), watchedTarget);
    struct stat status {};
    stat(folder.path().c_str(), &status);
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_FALSE(syncs[0].folder);
    EXPECT_FALSE(syncs[0].targetExisted);
    EXPECT_TRUE(syncs[1].folder);
    EXPECT_EQ(syncs[1].inode, status.st_ino);
    EXPECT_TRUE(syncs[1].targetExisted);
}

// A named pipe or a character device is written in place, as a stream: replacing it with a file
// would cut off whoever reads it.
TEST(ReplacingFileTest, ANamedPipeOrADeviceIsWrittenInPlace) {
    ScratchFolder folder;
    const Image image = randomImage(5, 3, 2);
    writeBmp(image, folder.file("file.bmp"));
    const std::string pipe = folder.file("pipe.bmp");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ScratchFolder elsewhere;
    const std::string samePipe = elsewhere.file("pipe");
    ASSERT_EQ(link(pipe.c_str(), samePipe.c_str()), 0);
    Bytes read;
    std::thread reader([&] { read = readBytes(samePipe); });
    writeBmp(image, pipe);
    // Should the pipe have been replaced, its reader still waits for a writer.
    if (const int fd = open(samePipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
        close(fd);
    }
    reader.join();
    EXPECT_EQ(read, readBytes(folder.file("file.bmp")));
    struct stat status {};
    lstat(pipe.c_str(), &status);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"file.bmp", "pipe.bmp"}));

    // A link of /proc's that names no path, as /dev/stdout and /dev/fd/N are.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Bytes piped;
    std::thread pipeReader([&] {
        std::uint8_t byte = 0;
        while (::read(ends[0], &byte, 1) == 1) {
            piped.push_back(byte);
        }
    });
    EXPECT_NO_THROW(writeBmp(image, "/proc/self/fd/" + std::to_string(ends[1])));
    close(ends[1]);
    pipeReader.join();
    close(ends[0]);
    EXPECT_EQ(piped, readBytes(folder.file("file.bmp")));

    // A device node of its own, so that a writer that replaced it could harm no other program.
    const std::string device = folder.file("null.bmp");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "making a device node takes root";
    }
    writeBmp(image, device);
    lstat(device.c_str(), &status);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(ReplacingFileTest, ASocketIsNoFileToReplace) {
    ScratchFolder folder;
    const std::string path = folder.file("socket.bmp");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    try {
        writeBmp(Image(2, 2), path);
        ADD_FAILURE() << "written";
    } catch (const CodecError& error) {
        EXPECT_EQ(error.what(),
                  "Cannot create file \"" + path +
                      "\". It is neither a file, a named pipe nor a character device");
    }
    close(fd);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"socket.bmp"}));
}

// A link is followed where the kernel's protected_symlinks rule follows it: by its owner, or in
// a folder that is not both sticky and writable by all, or there when the folder's owner owns
// the link. Another user's link in a shared folder such as /tmp may have been planted to make
// the saver overwrite a file of the link's choosing.
TEST(ReplacingFileTest, ALinkIsFollowedOnlyWhereTheKernelWouldFollowIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making another user's link takes root";
    }
    constexpr uid_t kMe = 0;
    constexpr uid_t kOther = 1234;
    constexpr uid_t kThird = 4321;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"my link in a shared folder", 01777, kOther, kMe, true},
        {"the shared folder's owner's link", 01777, kOther, kOther, true},
        {"another user's link in my shared folder", 01777, kMe, kOther, false},
        {"a third user's link in a shared folder", 01777, kOther, kThird, false},
        {"another user's link in a folder all may write, not sticky", 0777, kMe, kOther, true},
        {"another user's link in a sticky folder only its group may write", 01775, kMe, kOther,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string target = scratch.file("target.bmp");
        writeBytes(target, {1, 2, 3});
        const std::string shared = scratch.file("shared");
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chown(shared.c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
        const std::string link = shared + "/link.bmp";
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, 0), 0);
        try {
            writeBmp(Image(2, 2), link);
            EXPECT_TRUE(c.followed);
            EXPECT_EQ(readBytes(target).size(), 70u);
        } catch (const CodecError& error) {
            EXPECT_FALSE(c.followed);
            EXPECT_EQ(error.what(), "Cannot create file \"" + link +
                                        "\". It is another user's symbolic link in a shared "
                                        "folder, which is not followed");
            EXPECT_EQ(readBytes(target), (Bytes{1, 2, 3}));
        }
        struct stat status {};
        lstat(link.c_str(), &status);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"shared", "target.bmp"}));
    }
}

}  // namespace
}  // namespace lumivex
