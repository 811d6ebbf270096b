// lumivex-cli end to end: the built program on files in a scratch folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/bmp_writer.h"
#include "codec/picture.h"
#include "core/command.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::randomImage;
using testing::ScratchFolder;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string textOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override { writeBmp(input_, folder_.file("in.bmp")); }

    Outcome run(const std::vector<std::string>& arguments) {
        std::string command = "'" LUMIVEX_CLI "'";
        for (const std::string& argument : arguments) {
            command += " '" + argument + "'";
        }
        // Beside the folder, so that the folder holds only what the program wrote.
        const std::string out = folder_.path().string() + ".out";
        const std::string err = out + ".err";
        command += " >'" + out + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, textOf(out), textOf(err)};
        std::remove(out.c_str());
        std::remove(err.c_str());
        return outcome;
    }

    ScratchFolder folder_;
    const Image input_ = randomImage(13, 7, 5);
};

TEST_F(CliTest, RunsEachOperationOnTheResultOfTheOneBefore) {
    const Outcome outcome =
        run({folder_.file("in.bmp"), folder_.file("out.BMP"), "gray", "threshold:100", "invert"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const Image expected =
        apply(Command::Invert, apply(Command::Threshold, apply(Command::Gray, input_), 100));
    EXPECT_EQ(readImage(folder_.file("out.BMP")), expected);
}

TEST_F(CliTest, ReadAndWriteFailuresExitWithOneNamingTheFileAndLeaveNoOutput) {
    testing::writeBytes(folder_.file("in.gif"), {'G', 'I', 'F', '8', '9', 'a'});
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    const Case cases[] = {
        {{folder_.file("missing.bmp"), folder_.file("out.jpg"), "median"}, "missing.bmp"},
        {{folder_.file("in.gif"), folder_.file("out.jpg")}, "in.gif"},
        {{folder_.file("in.bmp"), folder_.file("no-folder/out.jpg")}, "no-folder/out.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"in.bmp", "in.gif"}));
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndShowTheUsage) {
    const std::string in = folder_.file("in.bmp");
    const std::string out = folder_.file("out.bmp");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {in},
        {in, out, "blur"},
        {in, out, "threshold:256"},
        {in, out, "threshold:x"},
        {in, out, "gray:3"},
        {in, folder_.file("out.png")},
        {in, folder_.file("out.jpeg")},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("usage: lumivex-cli INPUT OUTPUT"), std::string::npos);
    }
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"in.bmp"});
}

TEST_F(CliTest, HelpPrintsTheUsageAndSucceeds) {
    const Outcome outcome = run({"--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("usage: lumivex-cli INPUT OUTPUT"), std::string::npos);
    EXPECT_EQ(outcome.err, "");
}

}  // namespace
}  // namespace lumivex
