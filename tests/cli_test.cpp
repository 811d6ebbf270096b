// lumivex-cli end to end: the built program on files in a scratch folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/bmp_writer.h"
#include "codec/codec_error.h"
#include "codec/jpeg_writer.h"
#include "codec/netpbm_writer.h"
#include "codec/orientation.h"
#include "codec/picture.h"
#include "codec/picture_formats.h"
#include "codec/png_writer.h"
#include "codec/tiff_writer.h"
#include "core/command.h"
#include "core/version.h"
#include "tests/bmp_in_memory.h"
#include "tests/cli_program.h"
#include "tests/codec_scratch_folder.h"
#include "tests/jpeg_in_memory.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::randomImage;
using testing::readBytes;
using testing::ScratchFolder;

using testing::Outcome;
using testing::textOf;

// Runs the built program on small pictures made by the library's own writers, then checks exit
// status, messages, the names left in the folder and the pixels read back. Expected pixels come
// from the same apply() and readers inside the test process, so the tests hold the program to the
// library and do not judge the filters themselves. The fixture writes in.bmp before each test, and
// the folder listings count on it. The tests go through run(), which waits for the end of the
// program, except the two about signals, which use interrupt() to catch it at a known point.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1. A test
// that expects 1 thus also asks that the message be ended.
std::size_t linesOf(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class CliTest : public ::testing::Test {
  protected:
    // Runs after the members are built, so the folder and the image exist by now.
    void SetUp() override { writeBmp(input_, folder_.file("in.bmp")); }

    // Runs the program with standard input from `stdinFile` (else /dev/null).
    Outcome run(const std::vector<std::string>& arguments, const std::string& stdinFile = {}) {
        // Beside the folder, so that the folder holds only what the program wrote.
        return testing::runProgram(shellPrefix_, LUMIVEX_CLI, arguments, stdinFile,
                                   folder_.path().string());
    }

    // Runs the program until it has made its `stopAt`-th temporary file, where it stops; then
    // sends it `signal` and lets it go on. The exit status is as the program gave it, or -1.
    Outcome interrupt(const std::vector<std::string>& arguments, unsigned stopAt, int signal) {
        // The same place beside the folder that run() uses. Standard output is not caught here, so
        // the outcome's `out` stays empty.
        const std::string err = folder_.path().string() + ".err";
        // `words` owns the text and `argv` points into it, so `words` must not change once the
        // pointers are taken. The program's own path comes first, as argv[0].
        std::vector<std::string> words = {LUMIVEX_CLI};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        const std::string stop = std::to_string(stopAt);
        // The program is started without a shell because the signals below need its own process
        // id, which std::system does not give.
        const pid_t child = fork();
        if (child == 0) {
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(errFd, STDERR_FILENO);
            // Set in the child alone, so that other programs started by this test process do not
            // stop.
            setenv("LUMIVEX_TEST_STOP_AT_TEMPORARY_FILE", stop.c_str(), 1);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit ends the copy of the test process without
            // running its exit handlers or flushing its buffered output a second time; 127 is what
            // shells report for a command not found.
            _exit(127);
        }
        int status = 0;
        // WUNTRACED makes the wait return when the child stops. Without it the test would hang,
        // since a stopped child does not end by itself.
        waitpid(child, &status, WUNTRACED);
        EXPECT_TRUE(WIFSTOPPED(status));
        // The signal stays pending while the child is stopped, so it acts as soon as SIGCONT wakes
        // it. In the opposite order the program could run on, perhaps to its end, before the
        // signal came.
        kill(child, signal);
        kill(child, SIGCONT);
        // Without WUNTRACED this returns at the end of the child, which also clears its process
        // entry.
        waitpid(child, &status, 0);
        // A program killed by the signal gives -1 here, so a status such as 130 shows that it
        // caught the signal and exited by itself.
        Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", textOf(err)};
        std::remove(err.c_str());
        return outcome;
    }

    ScratchFolder folder_;
    const Image input_ = randomImage(13, 7, 5);
    std::string shellPrefix_;  // shell commands before the program's, such as a ulimit
};

TEST_F(CliTest, RunsEachOperationOnTheResultOfTheOneBeforeAndWritesTheSameBytesAsTheWriters) {
    // The innermost call runs first, so this is gray, then threshold, then invert, the order of
    // the words on the command line below.
    const Image expected =
        apply(Command::Invert, apply(Command::Threshold, apply(Command::Gray, input_), 100));
    writeBmp(expected, folder_.file("expected.bmp"));
    writeJpeg(expected, folder_.file("expected.jpg"));
    // The capital letters show that the output's ending is matched without regard to case.
    for (const char* output : {"out.BMP", "out.jpg"}) {
        SCOPED_TRACE(output);
        const Outcome outcome =
            run({folder_.file("in.bmp"), folder_.file(output), "gray", "threshold:100", "invert"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out + outcome.err, "");
    }
    // Equal bytes, not just equal pixels: the program must use the writers with the same defaults
    // as the plain calls above. For the JPEG that includes the quality.
    EXPECT_EQ(readBytes(folder_.file("out.BMP")), readBytes(folder_.file("expected.bmp")));
    EXPECT_EQ(readBytes(folder_.file("out.jpg")), readBytes(folder_.file("expected.jpg")));
}

TEST_F(CliTest, ReadAndWriteFailuresExitWithOneNamingTheFileAndLeaveNoOutput) {
    testing::writeBytes(folder_.file("in.gif"), {'G', 'I', 'F', '8', '9', 'a'});
    // The header promises 4 x 4 x 3 = 48 bytes of pixels and 3 follow.
    testing::writeBytes(folder_.file("cut.ppm"), bytesOf("P6 4 4 255\nabc"));
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    // In turn: no such input, a format that is not read, pixels cut short, and an output folder
    // that does not exist. A single output does not get its folder made, while --out-dir does.
    const Case cases[] = {
        {{folder_.file("missing.bmp"), folder_.file("out.jpg"), "median"}, "missing.bmp"},
        {{folder_.file("in.gif"), folder_.file("out.jpg")}, "in.gif"},
        {{folder_.file("cut.ppm"), folder_.file("out.jpg")}, "cut.ppm"},
        {{folder_.file("in.bmp"), folder_.file("no-folder/out.jpg")}, "no-folder/out.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
        EXPECT_EQ(linesOf(outcome.err), 1u) << outcome.err;
    }
    // The listing also catches a half-written output or a temporary file left behind.
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"cut.ppm", "in.bmp", "in.gif"}));
}

TEST_F(CliTest, UsageErrorsExitWithTwoShowTheUsageAndWriteNothing) {
    const std::string in = folder_.file("in.bmp");
    const std::string out = folder_.file("out.bmp");
    const std::string dir = folder_.file("dir");
    // Some of these are close to valid uses. The endings .jpeg and .pgm are refused for an output
    // although inputs may carry them, and --format is refused beside an output named .bmp although
    // it serves for "-". --jobs and --ops belong to the --out-dir form, which in turn does not
    // take standard input as "-".
    const std::vector<std::vector<std::string>> cases = {
        {},
        {in},
        {in, out, "blur"},
        {in, out, "threshold:256"},
        {in, out, "threshold:x"},
        {in, out, "gray:3"},
        {in, folder_.file("out.gif")},
        {in, folder_.file("out.jpeg")},
        {in, folder_.file("out.pgm")},
        {"--format", "png", in, out},
        {"--format", "gif", in, "-"},
        {"--jobs", "2", in, out},
        {"--ops", "gray", in, out},
        {"--bogus", in, out},
        {"--out-dir", dir},
        {"--out-dir", dir, "--jobs", "0", in},
        {"--out-dir", dir, "--ops", "gray,,invert", in},
        {"--out-dir", dir, "--ops", "blur", in},
        {"--out-dir", dir, "-"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("usage: lumivex-cli"), std::string::npos);
    }
    // The folder `dir` is missing from the list too: a refused batch does not create it.
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"in.bmp"});
}

TEST_F(CliTest, HelpListsEveryOptionOperationAndFormatAndVersionPrintsTheVersion) {
    for (const char* flag : {"--help", "-h"}) {
        const Outcome outcome = run({flag});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        // Searching backwards from position 0 can match only at the start, so this asks that the
        // help begin with these words.
        EXPECT_EQ(outcome.out.rfind("usage: lumivex-cli", 0), 0u);
        for (const char* option : {"--out-dir", "--format", "--jobs", "--ops", "--version"}) {
            EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
        }
        // Both loops follow the library's own lists, so an operation or format added there fails
        // here until the help names it.
        for (Command command : allCommands()) {
            EXPECT_NE(outcome.out.find(commandName(command)), std::string::npos);
        }
        for (PictureFormat format : allPictureFormats()) {
            // The spaces on both sides keep a short name from being found inside a longer word.
            EXPECT_NE(outcome.out.find("  " + std::string(formatName(format)) + " "),
                      std::string::npos);
        }
    }
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "lumivex-cli " + std::string(kVersion) + "\n");
}

TEST_F(CliTest, DashReadsStandardInputByItsSignatureAndWritesStandardOutputInTheFormatAsked) {
    writeJpeg(input_, folder_.file("in.jpg"));
    writePpm(input_, folder_.file("in.ppm"));
    writePng(input_, folder_.file("in.png"));
    writeTiff(input_, folder_.file("in.tif"));
    // JPEG loses detail, so what the program should read is the decoded file and not input_.
    const Image fromJpeg = readImage(folder_.file("in.jpg"));
    const Image inverted = apply(Command::Invert, input_);
    writeBmp(inverted, folder_.file("inverted.bmp"));
    writePpm(inverted, folder_.file("inverted.ppm"));
    writePng(inverted, folder_.file("inverted.png"));
    writeTiff(inverted, folder_.file("inverted.tif"));
    struct Case {
        std::string stdinFile;
        std::vector<std::string> arguments;
        std::string expectedFile;  // the output's bytes, when they are known
        Image expected;            // else the output's pixels, from out.bmp
    };
    // The first and fifth cases name no format, and standard output then gets a BMP. The input's
    // kind has to come from its bytes, as a stream has no ending to go by.
    const Case cases[] = {
        {"in.bmp", {"-", "-", "invert"}, "inverted.bmp", {}},
        {"in.ppm", {"-", "-", "--format", "ppm", "invert"}, "inverted.ppm", {}},
        {"in.png", {"-", "-", "--format", "png", "invert"}, "inverted.png", {}},
        {"in.tif", {"-", "-", "--format", "tif", "invert"}, "inverted.tif", {}},
        {"", {folder_.file("in.ppm"), "-", "invert"}, "inverted.bmp", {}},
        {"in.jpg", {"-", folder_.file("out.bmp")}, "", fromJpeg},
        {"in.ppm", {"-", folder_.file("out.bmp"), "invert"}, "", inverted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome =
            run(c.arguments, c.stdinFile.empty() ? std::string() : folder_.file(c.stdinFile));
        // An empty stdinFile was passed on as empty above, so that run() falls back to /dev/null.
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        if (!c.expectedFile.empty()) {
            EXPECT_EQ(bytesOf(outcome.out), readBytes(folder_.file(c.expectedFile)));
        } else {
            // Both cases that come here write the same out.bmp, so it is read before the next run
            // replaces it.
            EXPECT_EQ(readImage(folder_.file("out.bmp")), c.expected);
        }
    }

    testing::writeBytes(folder_.file("text"), bytesOf("hello"));
    const Outcome unknown = run({"-", "-"}, folder_.file("text"));
    EXPECT_EQ(unknown.status, 1);
    // Nothing may reach standard output on a failure, or the next program in a pipeline would get
    // a broken picture.
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("\"standard input\" is not a picture"), std::string::npos)
        << unknown.err;

    // An endless stream that starts like no picture is refused at its first bytes.
    const Outcome endless = run({"-", "-"}, "/dev/zero");
    // A program that first read its input to the end would not return from this run at all.
    EXPECT_EQ(endless.status, 1);
    EXPECT_NE(endless.err.find("\"standard input\" is not a picture"), std::string::npos)
        << endless.err;
}

TEST_F(CliTest, BatchWritesEveryGoodInputAndReportsTheBrokenOneOnOneLine) {
    std::filesystem::create_directory(folder_.file("in"));
    // Other sizes and pixels than input_, so outputs swapped between the two jobs would be
    // noticed.
    const Image second = randomImage(6, 9, 11);
    writeBmp(input_, folder_.file("in/a.bmp"));
    // The name says pgm but the bytes are those of a colour PPM. The output is called b.ppm, not
    // b.pgm.
    writePpm(second, folder_.file("in/b.pgm"));
    testing::writeBytes(folder_.file("in/broken.bmp"), bytesOf("BM and nothing more"));
    writeBmp(input_, folder_.file("in/c.BMP"));
    // Neither of the two levels exists yet, so the batch has to make both.
    const std::string dir = folder_.file("out/deeper");
    const Outcome outcome = run({"--out-dir", dir, "--jobs", "2", "--ops", "gray,threshold:90",
                                 folder_.file("in/a.bmp"), folder_.file("in/b.pgm"),
                                 folder_.file("in/broken.bmp"), folder_.file("in/c.BMP")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    // One line for the broken picture and one for the summary. The text written to broken.bmp is
    // 19 bytes long, the number its message gives.
    EXPECT_EQ(linesOf(outcome.err), 2u) << outcome.err;
    EXPECT_NE(outcome.err.find("broken.bmp\" ends after 19 bytes, where at least 138 are needed\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("3 of 4 pictures written"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("1 failed"), std::string::npos) << outcome.err;

    // The same steps as --ops, which runs its list from left to right.
    const auto processed = [](const Image& image) {
        return apply(Command::Threshold, apply(Command::Gray, image), 90);
    };
    EXPECT_EQ(readImage(dir + "/a.bmp"), processed(input_));
    EXPECT_EQ(readImage(dir + "/c.bmp"), processed(input_));
    EXPECT_EQ(openPicture(dir + "/b.ppm").decode(), processed(second));
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        written.push_back(entry.path().filename().string());
    }
    // A folder is listed in no fixed order. The names also show that c.BMP came out with a
    // lower-case ending.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"a.bmp", "b.ppm", "c.bmp"}));
}

// Exit 0 means every input was read whole: a picture its decoder went on with past damage is a
// failed input, named with the decoder's own words, in either form.
TEST_F(CliTest, DamagedPicturesFailWithTheDecodersOwnWordsAndLeaveNoOutput) {
    writeJpeg(randomImage(64, 48, 3), folder_.file("whole.jpg"));
    const Bytes jpeg = readBytes(folder_.file("whole.jpg"));
    // The first half keeps the headers, so the decoder starts normally and runs out of data among
    // the pixels.
    testing::writeBytes(
        folder_.file("cut.jpg"),
        Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)));
    testing::writeBytes(folder_.file("flipped.jpg"), testing::withFlippedStuffing(jpeg));
    writePng(input_, folder_.file("whole.png"));
    Bytes png = readBytes(folder_.file("whole.png"));
    // The closing IEND chunk takes 12 bytes, 4 each for length, type and checksum, so size - 13 is
    // the last byte before it. The pixels stay intact and only the check fails.
    png[png.size() - 13] ^= 1;  // the last byte of the last data chunk's checksum, before IEND
    testing::writeBytes(folder_.file("badcrc.png"), png);
    struct Case {
        std::string input;
        std::string stdinFile;
        std::string words;
    };
    const Case cases[] = {
        {folder_.file("cut.jpg"), "", "cut.jpg\" is damaged: Premature end of JPEG file"},
        {folder_.file("flipped.jpg"), "", "flipped.jpg\" is damaged: Corrupt JPEG data"},
        {"-", folder_.file("cut.jpg"), "\"standard input\" is damaged: Premature end of JPEG file"},
        {folder_.file("badcrc.png"), "",
         "badcrc.png\" is a damaged PNG file: invalid chunk checksum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // Two output formats, because the refusal must come from the input whatever is to be
        // written.
        for (const char* output : {"out.png", "out.bmp"}) {
            const Outcome outcome = run({c.input, folder_.file(output)}, c.stdinFile);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_NE(outcome.err.find(c.words), std::string::npos) << outcome.err;
            EXPECT_EQ(linesOf(outcome.err), 1u) << outcome.err;
            // The JPEG decoder can deliver pixels past the damage, so a missing output shows that
            // such a picture is dropped rather than saved.
            EXPECT_FALSE(std::filesystem::exists(folder_.file(output)));
        }
    }
    const Outcome batch = run({"--out-dir", folder_.file("out"), folder_.file("whole.jpg"),
                               folder_.file("cut.jpg"), folder_.file("badcrc.png")});
    EXPECT_EQ(batch.status, 1);
    // The whole picture is still written, and each damaged one counts as failed.
    EXPECT_NE(batch.err.find("1 of 3 pictures written"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("Premature end of JPEG file"), std::string::npos) << batch.err;
    EXPECT_EQ(std::filesystem::exists(folder_.file("out/cut.jpg")), false);
}

TEST_F(CliTest, PicturesWithoutPixelsFailWhateverTheOutputFormat) {
    testing::writeBytes(folder_.file("empty.bmp"), {});
    // Zero width and height here, and below a width of 7 with no rows. Both headers are well
    // formed, so the refusal has to come from the size.
    testing::writeBytes(folder_.file("empty.ppm"), bytesOf("P6 0 0 255\n"));
    testing::writeBytes(folder_.file("flat.pgm"), bytesOf("P5 7 0 255\n"));
    for (const char* input : {"empty.bmp", "empty.ppm", "flat.pgm"}) {
        for (PictureFormat format : allPictureFormats()) {
            // The format's name doubles as the file ending.
            const std::string output = folder_.file("out." + std::string(formatName(format)));
            SCOPED_TRACE(std::string(input) + " to " + output);
            const Outcome outcome = run({folder_.file(input), output});
            EXPECT_EQ(outcome.status, 1);
            EXPECT_NE(outcome.err.find(std::string(input) + "\" holds no pixels\n"),
                      std::string::npos)
                << outcome.err;
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
    const Outcome empty = run({"-", folder_.file("out.bmp")}, folder_.file("empty.bmp"));
    EXPECT_EQ(empty.status, 1);
    // An empty stream gets a message of its own, without the quotes that surround a file's name.
    EXPECT_NE(empty.err.find("standard input is empty\n"), std::string::npos) << empty.err;
}

// A camera-style JPEG made by libjpeg, with a hand-built APP1 Exif segment saying "turn a quarter
// turn clockwise" and a profile in an APP2 segment.
TEST_F(CliTest, OrientationAndProfileReachTheOutputsThatHoldThemAndAutoOrientTurnsThePixels) {
    const Bytes plain = testing::jpegInMemory(
        24, 10, 3, JCS_RGB, [](jpeg_compress_struct&) {},
        [](int x, int y, int c) { return (x * 10 + y * 20 + c * 60) & 255; });
    const Bytes exif = {'E',  'x',  'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                        0x01, 0x12, 0,   3,   0, 0, 0,   1,   0, 6,  0, 0, 0, 0, 0, 0};
    const Bytes profile = {'a', 'c', 's', 'p', 0, 1, 2, 3, 250};
    Bytes icc = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    // The segment carries the prefix and then the profile. The outputs must give back `profile`
    // alone, so the prefix has to be taken off in reading.
    icc.insert(icc.end(), profile.begin(), profile.end());
    testing::writeBytes(folder_.file("camera.jpg"),
                        testing::withSegments(plain, {{0xE1, exif}, {0xE2, icc}}));
    const Image stored = readImage(folder_.file("camera.jpg"));
    const Image upright = orientedUpright(stored, 6);
    // The stored picture is 24 x 10 and the turned one 10 x 24, so the width alone tells them
    // apart. The JPEG cases below rely on that.
    ASSERT_EQ(upright.width(), 10);

    struct Case {
        std::vector<std::string> options;
        const char* output;
        int orientation;
        bool profile;
        const Image* pixels;  // for the lossless outputs
    };
    // BMP and PPM outputs read back with orientation 1 and no profile. Where the pixels have been
    // turned, the orientation must go back to 1 in the other formats too, or a viewer would turn
    // the picture a second time.
    const Case cases[] = {
        {{}, "out.png", 6, true, &stored},
        {{}, "out.tif", 6, true, &stored},
        {{}, "out.jpg", 6, true, nullptr},
        {{}, "out.bmp", 1, false, &stored},
        {{"--auto-orient"}, "out.png", 1, true, &upright},
        {{"--auto-orient"}, "out.tif", 1, true, &upright},
        {{"--auto-orient"}, "out.jpg", 1, true, nullptr},
        {{"--auto-orient"}, "out.ppm", 1, false, &upright},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(folder_.file("camera.jpg"));
        arguments.push_back(folder_.file(c.output));
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Outcome outcome = run(arguments);
        // Stops the test here, since there may be no output to open after a failure.
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        Picture written = openPicture(folder_.file(c.output));
        const Image image = written.decode();
        EXPECT_EQ(written.metadata().orientation, c.orientation);
        EXPECT_EQ(written.metadata().iccProfile, c.profile ? profile : Bytes());
        if (c.pixels != nullptr) {
            EXPECT_EQ(image, *c.pixels);
        } else {
            // Pixels of a JPEG cannot be compared exactly, so the width stands for the turn: 24 as
            // stored, 10 when upright. The rule fits the JPEG cases only, as out.bmp has
            // orientation 1 and is still 24 wide.
            EXPECT_EQ(image.width(), c.orientation == 6 ? 24 : 10);
        }
    }

    // The orientation of a PNG's eXIf chunk and of a TIFF's tag, in a batch.
    PictureMetadata turned;
    // Like 6, this value swaps the sides, so the width again shows whether the pixels were turned.
    turned.orientation = 8;
    std::filesystem::create_directory(folder_.file("in"));
    writePng(input_, folder_.file("in/a.png"), turned);
    writeTiff(input_, folder_.file("in/b.tif"), TiffCompression::Lzw, turned);
    // Both rounds write to the same folder, and the second replaces the files of the first, as is
    // the default.
    for (const bool autoOrient : {false, true}) {
        SCOPED_TRACE(autoOrient);
        std::vector<std::string> arguments = {"--out-dir", folder_.file("batch"), "--format",
                                              "jpg"};
        if (autoOrient) {
            arguments.push_back("--auto-orient");
        }
        arguments.push_back(folder_.file("in/a.png"));
        arguments.push_back(folder_.file("in/b.tif"));
        const Outcome outcome = run(arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        for (const char* name : {"batch/a.jpg", "batch/b.jpg"}) {
            Picture written = openPicture(folder_.file(name));
            const Image image = written.decode();
            EXPECT_EQ(written.metadata().orientation, autoOrient ? 1 : 8);
            // input_ is 13 x 7, so the width is 13 when the tag is kept and 7 after the turn.
            EXPECT_EQ(image.width(), autoOrient ? input_.height() : input_.width());
        }
    }
}

TEST_F(CliTest, MessagesSayWhatIsWrongWithTheFileOrTheOperation) {
    testing::writeBytes(folder_.file("text.bmp"), bytesOf("just text\n"));
    Bytes bmp = readBytes(folder_.file("in.bmp"));
    // A row of 13 pixels is 39 bytes, padded to 40, so 7 rows fill 280 and 250 are left. The
    // message asks for 6 x 40 + 39 = 279, because the padding after the last row is not needed.
    bmp.resize(bmp.size() - 30);
    testing::writeBytes(folder_.file("cut.bmp"), bmp);
    testing::writeBytes(folder_.file("cut.ppm"), bytesOf("P6 4 4 255\nabc"));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string words;
    };
    const std::string out = folder_.file("out.png");
    // The operations are checked as closely as the files: "1e2" must be refused whole and not read
    // as 1. Bad files give status 1 and bad operations 2.
    const Case cases[] = {
        {{folder_.file("text.bmp"), out}, 1, "text.bmp\" is not a BMP file"},
        {{folder_.file("cut.bmp"), out}, 1, "cut.bmp\" ends after 250 of 279 bytes of pixels"},
        {{folder_.file("cut.ppm"), out}, 1, "cut.ppm\" ends after 3 of 48 bytes of pixels"},
        {{folder_.file("in.bmp"), out, "threshold:1e2"},
         2,
         "the threshold \"1e2\" is not a whole number from 0 to 255"},
        {{folder_.file("in.bmp"), out, "threshold:256"}, 2, "the threshold \"256\" is above 255"},
        {{folder_.file("in.bmp"), out, "threshold:"}, 2, "the threshold is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.err.find(c.words), std::string::npos) << outcome.err;
        // These words come from a library below, and the user must get the program's own message
        // instead.
        EXPECT_EQ(outcome.err.find("Stream read error"), std::string::npos) << outcome.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));

    // A name that starts with a dash goes after "--", as the help says.
    writeBmp(input_, folder_.file("-dash.bmp"));
    const Outcome help = run({"--help"});
    EXPECT_NE(help.out.find("\"--\""), std::string::npos) << help.out;
    const std::string cwd = std::filesystem::current_path().string();
    // The name has to begin with the dash itself, which a full path would not. The program
    // inherits this working folder, so LUMIVEX_CLI must be a path that holds from anywhere.
    std::filesystem::current_path(folder_.path());
    const Outcome dashed = run({"--", "-dash.bmp", "dashed.png"});
    // The working folder belongs to the whole test process, so it is put back before the results
    // are looked at.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(openPicture(folder_.file("dashed.png")).decode(), input_);
}

TEST_F(CliTest, BatchWritesTheFormatAskedOrEachInputsOwnAndSucceedsSilently) {
    writeJpeg(input_, folder_.file("photo.jpeg"));
    writePng(input_, folder_.file("drawing.png"));
    writeTiff(input_, folder_.file("scan.tiff"));
    // What a lossless copy of the photograph must hold: the pixels after JPEG's losses.
    const Image photo = readImage(folder_.file("photo.jpeg"));
    const std::vector<std::string> inputs = {folder_.file("in.bmp"), folder_.file("photo.jpeg"),
                                             folder_.file("drawing.png"),
                                             folder_.file("scan.tiff")};
    struct Case {
        std::string format;  // empty: each input's own
        std::vector<std::string> written;
    };
    // An output takes the format's usual ending, not the input's spelling: photo.jpeg becomes
    // photo.jpg and scan.tiff becomes scan.tif.
    const Case cases[] = {
        {"ppm", {"drawing.ppm", "in.ppm", "photo.ppm", "scan.ppm"}},
        {"png", {"drawing.png", "in.png", "photo.png", "scan.png"}},
        {"tif", {"drawing.tif", "in.tif", "photo.tif", "scan.tif"}},
        {"", {"drawing.png", "in.bmp", "photo.jpg", "scan.tif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // A folder for each case, so that a listing holds the outputs of one run.
        const std::string dir = folder_.file("out-" + c.format);
        std::vector<std::string> arguments = {"--out-dir", dir};
        if (!c.format.empty()) {
            arguments.insert(arguments.end(), {"--format", c.format});
        }
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out + outcome.err, "");
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            written.push_back(entry.path().filename().string());
        }
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.written);
        for (const std::string& name : written) {
            // The photograph is lossy as JPEG; in the lossless formats it is the decoded JPEG.
            if (name.rfind("photo.", 0) != 0) {
                EXPECT_EQ(openPicture(dir + "/" + name).decode(), input_) << name;
            }
        }
        // With no format asked, the photograph is encoded as JPEG a second time and its pixels
        // shift again, so it is checked by name alone.
        if (!c.format.empty()) {
            EXPECT_EQ(openPicture(dir + "/photo." + c.format).decode(), photo);
        }
    }
}

TEST_F(CliTest, BatchOutputsThatClashOrReplaceAnInputAreRefusedBeforeAnyWork) {
    std::filesystem::create_directory(folder_.file("sub"));
    writeJpeg(input_, folder_.file("sub/in.jpg"));
    writeJpeg(input_, folder_.file("in.jpeg"));
    const std::string dir = folder_.file("out");
    struct Case {
        std::vector<std::string> arguments;
        const char* reason;
    };
    // The first pair meets at in.png. In the second, in.jpeg and sub/in.jpg both become in.jpg,
    // though the inputs are spelled differently. The third names one file twice, and the last
    // writes in.bmp into the folder it is read from.
    const Case cases[] = {
        {{"--out-dir", dir, "--format", "png", folder_.file("in.bmp"), folder_.file("sub/in.jpg")},
         "would both be written to"},
        {{"--out-dir", dir, folder_.file("in.jpeg"), folder_.file("sub/in.jpg")},
         "would both be written to"},
        {{"--out-dir", dir, folder_.file("in.bmp"), folder_.file("in.bmp")},
         "would both be written to"},
        {{"--out-dir", folder_.path().string(), folder_.file("in.bmp")}, "would replace an input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
    }
    // `out` does not appear, so the whole batch was refused before its folder was made, and not
    // just the pair that clashed.
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"in.bmp", "in.jpeg", "sub"}));
    EXPECT_EQ(readImage(folder_.file("in.bmp")), input_);
}

// 760,000,000 pixels a row, a 6 MB file of runs of 255 pixels: the reader refuses it at its
// header, and the batch goes on.
TEST_F(CliTest, BatchGoesOnPastAPictureWithASideLongerThanAnyReaderTakes) {
    constexpr int kWidth = 760'000'000;
    Bytes runs;
    // Each pair is a run length and a table index. 2,980,392 runs of 255 cover 759,999,960 pixels,
    // and the last run covers the other 40, which is why the length is capped by what remains.
    for (int x = 0; x < kWidth; x += 255) {
        runs.insert(runs.end(), {static_cast<std::uint8_t>(std::min(255, kWidth - x)), 1});
    }
    runs.insert(runs.end(), {0, 1});  // end of bitmap
    testing::writeBytes(folder_.file("wide.bmp"), testing::runLengthBmp(kWidth, 1, runs));
    const std::string dir = folder_.file("out");
    // The wide picture comes first, so in.bmp is reached only if the batch goes on after the
    // failure.
    const Outcome outcome =
        run({"--out-dir", dir, "--ops", "gray", folder_.file("wide.bmp"), folder_.file("in.bmp")});
    EXPECT_EQ(outcome.status, 1);
    // The limit is 2 to the power of 24, and the message repeats the size the header declares.
    EXPECT_NE(outcome.err.find("wide.bmp\" is 760000000 x 1 pixels; a side may be at most "
                               "16777216 pixels\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("1 of 2 pictures written"), std::string::npos) << outcome.err;
    EXPECT_EQ(readImage(dir + "/in.bmp"), apply(Command::Gray, input_));
}

// Under an address-space limit of 1 GiB pictures may take 512 MiB, in a batch as in the first
// form: a batch's pictures, which hold twice their bytes, share twice that bound. The files
// declare pictures in their headers only: one the bound admits goes on to fail for its missing
// pixels.
TEST_F(CliTest, TheMemoryBoundKeepsToTheAddressSpaceLimitAndABatchToOneBudget) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
    // At 3 bytes a pixel, 16384 x 13000 needs 638,976,000 bytes, which is 609.4 MiB and is
    // reported as 610. The second picture, 12000 x 10000, needs 343.3 MiB and passes the bound.
    testing::writeBytes(folder_.file("610MiB.pbm"), bytesOf("P4\n16384 13000\n"));
    testing::writeBytes(folder_.file("343MiB.pbm"), bytesOf("P4\n12000 10000\n"));
    // ulimit counts in KiB, so this is 1 GiB. The limit is set in the shell that starts the
    // program and ends with it, so the test process is not bound.
    shellPrefix_ = "ulimit -v 1048576 && ";
    struct Case {
        std::vector<std::string> arguments;
        const char* failure;
    };
    // An admitted picture fails later, for its pixels: at one bit each, 12000 / 8 x 10000 =
    // 15,000,000 bytes are missing. In a batch it takes twice 343.3, or 687 MiB of the shared
    // 1024, while the larger one would take 1219.
    const Case cases[] = {
        {{folder_.file("610MiB.pbm"), folder_.file("out.ppm")},
         "610MiB.pbm\" is 16384 x 13000 pixels and would need 610 MiB; pictures may take at most "
         "512 MiB\n"},
        {{folder_.file("343MiB.pbm"), folder_.file("out.ppm")},
         "343MiB.pbm\" ends after 0 of 15000000 bytes of pixels\n"},
        {{"--out-dir", folder_.file("out"), folder_.file("343MiB.pbm")},
         "343MiB.pbm\" ends after 0 of 15000000 bytes of pixels\n"},
        {{"--out-dir", folder_.file("out"), folder_.file("610MiB.pbm")},
         "610MiB.pbm\" is 16384 x 13000 pixels and would need 610 MiB; pictures may take at most "
         "512 MiB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find(c.failure), std::string::npos) << outcome.err;
    }
}

// A signal in the middle of a batch keeps the pictures finished before it, removes the one half
// written, says how far the batch got and exits as shells report the signal.
TEST_F(CliTest, AnInterruptedBatchKeepsWhatItFinishedAndLeavesNoTemporaryFile) {
    const std::vector<std::string> inputs = {folder_.file("a.bmp"), folder_.file("b.bmp"),
                                             folder_.file("c.bmp")};
    for (const std::string& input : inputs) {
        writeBmp(input_, input);
    }
    struct Case {
        int signal;
        int status;
        const char* name;
    };
    // Shells report a signal as 128 plus its number: 2 gives 130, 15 gives 143 and 1 gives 129.
    const Case cases[] = {
        {SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}, {SIGHUP, 129, "SIGHUP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = folder_.file(std::string("out-") + c.name);
        // With one job the inputs are worked on in the order given, which makes it certain which
        // picture is finished when the signal comes.
        std::vector<std::string> arguments = {"--out-dir", dir, "--jobs", "1", "--ops", "invert"};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        // At the second temporary file a.bmp is finished, b.bmp has been begun and c.bmp has not.
        const Outcome outcome = interrupt(arguments, 2, c.signal);
        EXPECT_EQ(outcome.status, c.status);
        // The whole text is compared, so no message about b.bmp or c.bmp may come with it.
        EXPECT_EQ(outcome.err, "lumivex-cli: 1 of 3 pictures written to \"" + dir +
                                   "\"; interrupted by " + c.name + "\n");
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            written.push_back(entry.path().filename().string());
        }
        // The listing includes hidden names, so a temporary file left behind would show under any
        // name.
        EXPECT_EQ(written, (std::vector<std::string>{"a.bmp"}));
        EXPECT_EQ(readImage(dir + "/a.bmp"), apply(Command::Invert, input_));
    }
}

TEST_F(CliTest, AnInterruptedSingleFileLeavesTheOutputAsItWas) {
    const std::string output = folder_.file("out.bmp");
    // Three bytes that are no picture, so even a partly written output would differ from them.
    testing::writeBytes(output, {1, 2, 3});
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Stops at the first temporary file, when the new picture has been begun but has not yet
        // taken the place of the old output.
        const Outcome outcome = interrupt({folder_.file("in.bmp"), output, "gray"}, 1, signal);
        EXPECT_EQ(outcome.status, 128 + signal);
        EXPECT_EQ(outcome.err, "");
        // The loop does not set the folder up again: each signal has to leave it just as the next
        // round needs it.
        EXPECT_EQ(folder_.names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
        EXPECT_EQ(readBytes(output), (Bytes{1, 2, 3}));
    }
}

}  // namespace
}  // namespace lumivex
