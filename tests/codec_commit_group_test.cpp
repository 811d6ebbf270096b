// Files made durable as a group. syncfs and fsync are replaced here to be watched, which is why
// this test is a program of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "codec/bmp_writer.h"
#include "codec/codec_error.h"
#include "codec/commit_group.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace {

// One sync as the writers made it, and how many of the watched targets existed then.
struct Sync {
    enum Kind { FileSystem, Folder, File } kind;
    std::size_t targetsInPlace;
};
std::vector<std::string> watchedTargets;
std::vector<Sync> syncs;

std::size_t targetsInPlace() {
    std::size_t count = 0;
    for (const std::string& target : watchedTargets) {
        count += access(target.c_str(), F_OK) == 0 ? 1 : 0;
    }
    return count;
}

}  // namespace

extern "C" int syncfs(int fd) {
    syncs.push_back({Sync::FileSystem, targetsInPlace()});
    return static_cast<int>(syscall(SYS_syncfs, fd));
}

extern "C" int fsync(int fd) {
    struct stat status {};
    fstat(fd, &status);
    syncs.push_back({S_ISDIR(status.st_mode) ? Sync::Folder : Sync::File, targetsInPlace()});
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace lumivex {
namespace {

using testing::randomImage;
using testing::readBytes;
using testing::ScratchFolder;

constexpr auto kNever = std::chrono::hours(1);

class CommitGroupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        watchedTargets = {folder_.file("a.bmp"), folder_.file("b.bmp")};
        writeBmp(randomImage(5, 4, 1), reference_.file("a.bmp"));
        writeBmp(randomImage(4, 5, 2), reference_.file("b.bmp"));
        syncs.clear();
    }

    // Writes a.bmp and b.bmp through `group`.
    void writeBoth(CommitGroup& group) {
        const CommitGroup::Use use(group);
        writeBmp(randomImage(5, 4, 1), watchedTargets[0]);
        writeBmp(randomImage(4, 5, 2), watchedTargets[1]);
    }

    void expectBothInPlace() {
        EXPECT_EQ(folder_.names(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
        EXPECT_EQ(readBytes(watchedTargets[0]), readBytes(reference_.file("a.bmp")));
        EXPECT_EQ(readBytes(watchedTargets[1]), readBytes(reference_.file("b.bmp")));
    }

    ScratchFolder folder_;
    ScratchFolder reference_;
};

// One sync of the file system before any rename, and the folder's after them: a crash leaves
// each name either absent or whole.
TEST_F(CommitGroupTest, WrittenFilesWaitForOneSyncThenAreRenamedAndTheirFolderSynced) {
    CommitGroup group(kNever);
    writeBoth(group);
    EXPECT_EQ(folder_.names().size(), 2u);  // two temporary files
    EXPECT_EQ(targetsInPlace(), 0u);
    EXPECT_TRUE(group.commitDue().empty());
    EXPECT_EQ(targetsInPlace(), 0u);

    EXPECT_TRUE(group.commitAll().empty());
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[0].kind, Sync::FileSystem);
    EXPECT_EQ(syncs[0].targetsInPlace, 0u);
    EXPECT_EQ(syncs[1].kind, Sync::Folder);
    EXPECT_EQ(syncs[1].targetsInPlace, 2u);
    EXPECT_EQ(group.committed(), 2u);
    expectBothInPlace();
}

TEST_F(CommitGroupTest, AGroupIsCommittedOnceItsOldestFileHasWaited) {
    CommitGroup group(std::chrono::seconds(0));
    writeBoth(group);
    EXPECT_TRUE(group.commitDue().empty());
    EXPECT_EQ(group.committed(), 2u);
    expectBothInPlace();
}

// After close(), as when a signal ends a batch, a file finished too late is not put in place:
// the batch has told how many it wrote.
TEST_F(CommitGroupTest, AClosedGroupTakesNoMoreFilesAndLeavesNone) {
    CommitGroup group(kNever);
    EXPECT_TRUE(group.close().empty());
    const CommitGroup::Use use(group);
    try {
        writeBmp(randomImage(5, 4, 1), watchedTargets[0]);
        ADD_FAILURE() << "written";
    } catch (const CodecError& error) {
        EXPECT_EQ(error.what(),
                  "Cannot write file \"" + watchedTargets[0] + "\". Operation canceled");
    }
    EXPECT_EQ(group.committed(), 0u);
    EXPECT_TRUE(folder_.names().empty());
}

TEST_F(CommitGroupTest, WhatIsNeverCommittedIsRemoved) {
    {
        CommitGroup group(kNever);
        writeBoth(group);
    }
    EXPECT_TRUE(folder_.names().empty());
}

// A file that cannot be put in place fails alone, named, and leaves no temporary file.
TEST_F(CommitGroupTest, ARenameThatFailsIsReportedForItsFileAlone) {
    CommitGroup group(kNever);
    writeBoth(group);
    mkdir(watchedTargets[1].c_str(), 0700);
    mkdir((watchedTargets[1] + "/inside").c_str(), 0700);
    const std::vector<CodecError> failures = group.commitAll();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].what(),
              "Cannot create file \"" + watchedTargets[1] + "\". Is a directory");
    EXPECT_EQ(group.committed(), 1u);
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(readBytes(watchedTargets[0]), readBytes(reference_.file("a.bmp")));
}

}  // namespace
}  // namespace lumivex
