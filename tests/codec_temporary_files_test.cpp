// A terminating signal while a picture is being saved: the window's handling of SIGINT,
// SIGTERM and SIGHUP, in a child process stopped just after it made its temporary file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/save_format.h"
#include "codec/temporary_files.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::randomImage;
using testing::readBytes;
using testing::ScratchFolder;
using testing::writeBytes;

TEST(TemporaryFilesTest, ASignalDuringASaveRemovesTheTemporaryFileAndEndsTheProcessByIt) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ScratchFolder folder;
        const std::string target = folder.file("picture.bmp");
        writeBytes(target, {1, 2, 3});
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            handleTerminatingSignals();
            stopAtTemporaryFile(1);
            try {
                saveImage(randomImage(40, 30, 3), target, SaveFormat::Bmp);
            } catch (...) {
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status));
        EXPECT_EQ(folder.names().size(), 2u);  // the target and the temporary file
        kill(child, signal);
        kill(child, SIGCONT);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"picture.bmp"}));
        EXPECT_EQ(readBytes(target), (Bytes{1, 2, 3}));
    }
}

}  // namespace
}  // namespace lumivex
