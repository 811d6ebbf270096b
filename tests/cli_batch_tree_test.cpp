// lumivex-cli over real folders: walked trees, lists of names, what an existing output meets,
// and runs that only tell what they would do.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/bmp_writer.h"
#include "tests/cli_program.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScratchFolder;

using testing::Outcome;

// Runs the built program through the shell on real files and checks its exit status, its messages
// and the files it leaves. The fixture's picture() writes one fixed image under any name, run()
// starts the program inside the scratch folder so that short relative names work, and filesBelow()
// turns the output folder into a sorted list to compare. In these tests status 0 is success, 1
// means that some input, list or output failed, and 2 that the command line was refused. Since
// picture() repeats the same pixels, the file names carry the proof of which input went where.
std::string textOf(const fs::path& path) {
    return testing::textOf(path.string());
}

// Every file below `root`, as paths relative to it, sorted.
std::vector<std::string> filesBelow(const fs::path& root) {
    std::vector<std::string> files;
    // The iterator below throws on a folder that does not exist, and some tests ask about an
    // output folder that may not have been made.
    if (!fs::exists(root)) {
        return files;
    }
    // By default this iterator does not descend into linked folders, and its order is unspecified,
    // hence the sort below.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().lexically_relative(root).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class CliBatchTreeTest : public ::testing::Test {
  protected:
    // Runs the program in the scratch folder, standard input from `stdinFile` (else /dev/null).
    Outcome run(const std::vector<std::string>& arguments, const std::string& stdinFile = {}) {
        // The cd and the program share one shell, so relative arguments resolve in the scratch
        // folder. The capture files are opened after the cd but read back by the test process, so
        // the folder's path has to mean the same from both places.
        return testing::runProgram("cd '" + folder_.path().string() + "' && ", LUMIVEX_CLI,
                                   arguments, stdinFile, folder_.path().string());
    }

    fs::path at(const std::string& name) const { return folder_.path() / name; }

    void picture(const std::string& name) {
        fs::create_directories(at(name).parent_path());
        writeBmp(image_, at(name).string());
    }

    ScratchFolder folder_;
    const Image image_ = testing::randomImage(5, 3, 11);
};

TEST_F(CliBatchTreeTest, RecursiveKeepsTheTreeSkipsHiddenNamesAndNeverFollowsLinksToFolders) {
    picture("card/a/x.bmp");
    picture("card/a/deep/y.bmp");
    picture("card/b/x.bmp");
    picture("card/.cache/h.bmp");
    picture("card/b/.z.bmp");
    std::ofstream(at("card/a/notes.txt")) << "not a picture";
    // A link's relative target counts from the folder that holds the link, so card/a/loop leads
    // back to card.
    fs::create_directory_symlink("..", at("card/a/loop"));  // a loop, if it were followed

    const Outcome plain = run({"--out-dir", "out", "-r", "card"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // The names start below the given folder, without "card". The text file met on the walk is
    // passed over and does not spoil the status.
    EXPECT_EQ(filesBelow(at("out")),
              (std::vector<std::string>{"a/deep/y.bmp", "a/x.bmp", "b/x.bmp"}));
    EXPECT_EQ(readBytes(at("out/a/deep/y.bmp")), readBytes(at("card/a/deep/y.bmp")));

    fs::remove_all(at("out"));
    const Outcome hidden = run({"--out-dir", "out", "-r", "--hidden", "card"});
    EXPECT_EQ(hidden.status, 0) << hidden.err;
    // One flag admits both a hidden file and an ordinary file inside a hidden folder.
    EXPECT_EQ(filesBelow(at("out")), (std::vector<std::string>{".cache/h.bmp", "a/deep/y.bmp",
                                                               "a/x.bmp", "b/.z.bmp", "b/x.bmp"}));
}

TEST_F(CliBatchTreeTest, FoldersAreWalkedOnlyWithRecursiveAndTwoGivenFoldersCanStillClash) {
    picture("a/x.bmp");
    picture("b/x.bmp");
    // Both give DIR/x.bmp: the path below each given folder is the same.
    const Outcome clash = run({"--out-dir", "out", "-r", "a", "b"});
    EXPECT_EQ(clash.status, 2);
    EXPECT_NE(clash.err.find("would both be written to"), std::string::npos) << clash.err;
    // The clash is found before the output folder is made.
    EXPECT_FALSE(fs::exists(at("out")));

    // Without -r the folder is taken as an input that cannot be read: a failure with status 1, not
    // a refused command line.
    const Outcome unwalked = run({"--out-dir", "out", "a"});
    EXPECT_EQ(unwalked.status, 1);
    EXPECT_TRUE(filesBelow(at("out")).empty());

    const Outcome usage = run({"--out-dir", "out", "--hidden", "a"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("--hidden"), std::string::npos) << usage.err;
}

TEST_F(CliBatchTreeTest, FilesFromTakesLinesOrNulSeparatedNamesWithSpacesAndNewlines) {
    const std::vector<std::string> names = {"one two.bmp", "line\nbreak.bmp", "sub/three.bmp"};
    for (const std::string& name : names) {
        picture(name);
    }
    {
        // The block around this stream closes it, so the list is complete on disk before the
        // program reads it.
        std::ofstream list(at("list0"), std::ios::binary);
        for (const std::string& name : names) {
            list << name << '\0';
        }
    }
    const Outcome nul = run({"--out-dir", "out", "--files-from", "-", "-0"}, at("list0").string());
    EXPECT_EQ(nul.status, 0) << nul.err;
    // A file named in a list keeps only its last name: sub/three.bmp becomes three.bmp, unlike the
    // files of a walked folder.
    EXPECT_EQ(filesBelow(at("out")),
              (std::vector<std::string>{"line\nbreak.bmp", "one two.bmp", "three.bmp"}));

    fs::remove_all(at("out"));
    // Covers a CR LF ending, an empty line and a plain LF. A name that holds a newline cannot
    // stand in such a list, so it comes as an argument, and both sources add up to three outputs.
    std::ofstream(at("lines")) << "one two.bmp\r\n\nsub/three.bmp\n";
    const Outcome lines = run({"--out-dir", "out", "--files-from", "lines", "line\nbreak.bmp"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(filesBelow(at("out")).size(), 3u);

    const Outcome missing = run({"--out-dir", "out", "--files-from", "no-such-list"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no-such-list"), std::string::npos) << missing.err;
}

TEST_F(CliBatchTreeTest, EachOverwritePolicyMeetsAPreExistingOutput) {
    picture("in/a.bmp");
    picture("in/b.bmp");
    fs::create_directory(at("out"));
    std::ofstream(at("out/a.bmp")) << "older";
    struct Case {
        std::vector<std::string> flags;
        int status;
        std::string aAfter;  // "older" kept, or "" replaced
        std::string summary;
    };
    // A skipped output counts as success and one refused by --no-clobber as a failure, though both
    // keep the older file and write b.bmp, hence 1 of 2. Skipping needs -v to show the summary, as
    // the silent run after the loop confirms.
    const std::vector<Case> cases = {
        {{}, 0, "", ""},
        {{"--overwrite"}, 0, "", ""},
        {{"--skip-existing", "-v"}, 0, "older", "1 of 2 pictures written to"},
        {{"--no-clobber"}, 1, "older", "1 of 2 pictures written to"},
    };
    for (const Case& c : cases) {
        // Each case starts again from an existing a.bmp and no b.bmp, whatever the case before it
        // left.
        std::ofstream(at("out/a.bmp")) << "older";
        fs::remove(at("out/b.bmp"));
        std::vector<std::string> arguments = {"--out-dir", "out", "in/a.bmp", "in/b.bmp"};
        arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
        const Outcome outcome = run(arguments);
        const std::string flags = c.flags.empty() ? "(none)" : c.flags.front();
        EXPECT_EQ(outcome.status, c.status) << flags << ": " << outcome.err;
        if (c.aAfter.empty()) {
            EXPECT_EQ(readBytes(at("out/a.bmp")), readBytes(at("in/a.bmp"))) << flags;
        } else {
            EXPECT_EQ(textOf(at("out/a.bmp")), c.aAfter) << flags;
        }
        EXPECT_EQ(readBytes(at("out/b.bmp")), readBytes(at("in/b.bmp"))) << flags;
        // An empty summary is found at position 0 of any text, so the first two cases check
        // nothing here.
        EXPECT_NE(outcome.err.find(c.summary), std::string::npos) << flags << ": " << outcome.err;
    }
    // The last case left both outputs in place, so here both are skipped.
    const Outcome skipped = run({"--out-dir", "out", "--skip-existing", "in/a.bmp", "in/b.bmp"});
    EXPECT_EQ(skipped.status, 0);
    EXPECT_EQ(skipped.err, "");  // nothing failed and no terminal: silent, as before

    const Outcome both = run({"--out-dir", "out", "--skip-existing", "--no-clobber", "in/a.bmp"});
    EXPECT_EQ(both.status, 2);

    // The first form follows the same policy.
    std::ofstream(at("single.bmp")) << "older";
    EXPECT_EQ(run({"in/a.bmp", "single.bmp", "--no-clobber"}).status, 1);
    EXPECT_EQ(run({"in/a.bmp", "single.bmp", "--skip-existing"}).status, 0);
    EXPECT_EQ(textOf(at("single.bmp")), "older");
}

TEST_F(CliBatchTreeTest, DryRunTellsEachOutputAndItsFateAndWritesNothing) {
    picture("in/a.bmp");
    picture("in/sub/b.bmp");
    fs::create_directory(at("out"));
    std::ofstream(at("out/a.bmp")) << "older";

    const Outcome told = run({"--out-dir", "out", "-r", "--dry-run", "--skip-existing", "in"});
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_NE(told.out.find("in/a.bmp -> "), std::string::npos) << told.out;
    EXPECT_NE(told.out.find("out/a.bmp (exists: skipped)"), std::string::npos) << told.out;
    // The newline right after the name shows that a new output carries no remark.
    EXPECT_NE(told.out.find("out/sub/b.bmp\n"), std::string::npos) << told.out;
    EXPECT_EQ(filesBelow(at("out")), (std::vector<std::string>{"a.bmp"}));
    EXPECT_EQ(textOf(at("out/a.bmp")), "older");

    // A dry run still reports through its status that --no-clobber would meet the existing a.bmp.
    EXPECT_EQ(run({"--out-dir", "out", "-r", "-n", "--no-clobber", "in"}).status, 1);
    picture("in/sub/a.bmp");
    // Both names end in a.bmp and would meet at flat/a.bmp. Walked with -r, they would have kept
    // apart.
    EXPECT_EQ(run({"--out-dir", "flat", "-n", "in/a.bmp", "in/sub/a.bmp"}).status, 2);
    EXPECT_FALSE(fs::exists(at("flat")));

    // Nothing is read: a broken picture is only a name to a dry run.
    std::ofstream(at("broken.bmp")) << "no picture";
    const Outcome single = run({"broken.bmp", "new.png", "gray", "-n"});
    EXPECT_EQ(single.status, 0) << single.err;
    EXPECT_NE(single.out.find("broken.bmp -> "), std::string::npos) << single.out;
    EXPECT_FALSE(fs::exists(at("new.png")));
}

TEST_F(CliBatchTreeTest, QuietDropsTheSummaryButNotTheFailures) {
    picture("in/a.bmp");
    std::ofstream(at("in/broken.bmp")) << "no picture";
    const Outcome quiet = run({"--out-dir", "out", "-q", "in/a.bmp", "in/broken.bmp"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_NE(quiet.err.find("broken.bmp"), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.err.find("pictures written"), std::string::npos) << quiet.err;
    EXPECT_EQ(run({"--out-dir", "out", "-q", "-v", "in/a.bmp"}).status, 2);
}

// The first entry of the luminance quantization table, as djpeg reads it from the file.
int firstQuantizer(const fs::path& jpeg) {
    // The order of the redirections matters: stderr joins the pipe first, then stdout, the decoded
    // picture, is thrown away. grep keeps the heading and the row after it, tail drops the
    // heading, and the scan below takes the row's first number, or leaves -1 when there is none.
    const std::string command = "djpeg -verbose -verbose '" + jpeg.string() +
                                "' 2>&1 >/dev/null | grep -A1 'Quantization Table 0' | tail -n 1";
    std::FILE* pipe = popen(command.c_str(), "r");
    int first = -1;
    if (pipe != nullptr) {
        if (std::fscanf(pipe, "%d", &first) != 1) {
            first = -1;
        }
        pclose(pipe);
    }
    return first;
}

TEST_F(CliBatchTreeTest, QualityAndCompressionReachTheFilesAndAreCheckedForRange) {
    if (std::system("command -v djpeg >/dev/null") != 0) {
        GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
    }
    picture("in/a.bmp");
    // libjpeg scales the standard tables: 16 x 5000 / Q / 100 at Q 10, 16 x (200 - 2Q) / 100 at 88.
    EXPECT_EQ(run({"in/a.bmp", "default.jpg"}).status, 0);
    // At 88 the scale is 200 - 176 = 24, and 16 x 24 / 100 = 3.84 rounds to 4.
    EXPECT_EQ(firstQuantizer(at("default.jpg")), 4);
    EXPECT_EQ(run({"--out-dir", "out", "--format", "jpg", "--quality", "10", "in/a.bmp"}).status,
              0);
    // At 10 the scale is 5000 / 10 = 500, and 16 x 500 / 100 = 80.
    EXPECT_EQ(firstQuantizer(at("out/a.jpg")), 80);

    // One colour over 64 x 64 pixels is 12288 bytes of samples that deflate to very little, so the
    // stored and the compressed file differ clearly in size.
    writeBmp(testing::uniformImage(64, 64, {200, 30, 90}), at("in/flat.bmp").string());
    EXPECT_EQ(run({"in/flat.bmp", "stored.png", "--compression", "0"}).status, 0);
    EXPECT_EQ(run({"in/flat.bmp", "default.png"}).status, 0);
    EXPECT_EQ(run({"stored.png", "back.bmp"}).status, 0);
    EXPECT_EQ(readBytes(at("back.bmp")), readBytes(at("in/flat.bmp")));
    EXPECT_GT(fs::file_size(at("stored.png")), fs::file_size(at("default.png")));

    // Each value lies one step outside its range; compression 0 was accepted above.
    for (const char* wrong : {"--quality=0", "--quality=101", "--compression=10"}) {
        EXPECT_EQ(run({"in/a.bmp", "x.jpg", wrong}).status, 2) << wrong;
    }
}

TEST_F(CliBatchTreeTest, APipeOrADeviceAsOutputTakesItsFormatFromFormat) {
    picture("in/a.bmp");
    EXPECT_EQ(run({"in/a.bmp", "/dev/null", "--format", "png", "gray"}).status, 0);
    const Outcome unnamed = run({"in/a.bmp", "/dev/null"});
    EXPECT_EQ(unnamed.status, 2);
    EXPECT_NE(unnamed.err.find("name its format with --format"), std::string::npos) << unnamed.err;
    // A reader at the pipe's other end gets the picture; the shell waits for it.
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
    // Opening a named pipe blocks until its other end is opened too, so cat has to run in the
    // background. The program's status is saved before wait replaces it, and wait lets cat finish
    // piped.bmp before the comparison.
    const std::string command = "cd '" + folder_.path().string() +
                                "' && { cat pipe > piped.bmp & '" LUMIVEX_CLI
                                "' in/a.bmp pipe --format bmp; status=$?; wait; exit $status; }";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readBytes(at("piped.bmp")), readBytes(at("in/a.bmp")));
}

}  // namespace
}  // namespace lumivex
