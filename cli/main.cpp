// lumivex-cli: the workbench's operations from scripts, for checking what the window produces.
//
//   lumivex-cli INPUT OUTPUT [OPERATION ...]
//
// Loads INPUT as the window's loader does, runs each OPERATION in turn as one full cycle with its
// result taken back as the next input (as the transfer button does), and writes the last result
// to OUTPUT as Save As does. Exit status: 0 done; 1 INPUT could not be read or OUTPUT could not
// be written (the reason on stderr; OUTPUT is then left as it was); 2 the command line is wrong
// (the usage on stderr). --help prints the usage and exits 0. Keep this interface stable: the
// window's results are checked against it.
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec_error.h"
#include "codec/picture.h"
#include "codec/save_format.h"
#include "core/command.h"
#include "core/workbench.h"

namespace lumivex {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: lumivex-cli INPUT OUTPUT [OPERATION ...]\n"
    "\n"
    "Reads INPUT (.bmp, .jpg or .jpeg), applies each OPERATION in the order given, each to the\n"
    "result of the one before, and writes OUTPUT as BMP (.bmp) or JPEG at quality 88 (.jpg),\n"
    "letter case ignored. An existing OUTPUT is replaced.\n"
    "\n"
    "OPERATION: gray | threshold[:T] | invert | median | dilate | erode | sobel | prewitt\n"
    "           threshold alone means T = 127; T is 0 to 255.\n"
    "\n"
    "Exit status: 0 done, 1 reading or writing failed, 2 wrong command line.\n";

struct Step {
    Command command;
    int threshold;
};

struct Arguments {
    std::string input;
    std::string output;
    SaveFormat format;
    std::vector<Step> steps;
};

struct UsageError {
    std::string message;
};

std::optional<int> parseThreshold(std::string_view text) {
    if (text.empty() || text.size() > 3) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value <= 255 ? std::optional(value) : std::nullopt;
}

Step parseStep(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    const std::optional<Command> command = commandFromName(name);
    if (!command) {
        throw UsageError{"unknown operation \"" + std::string(text) + "\""};
    }
    if (colon == std::string_view::npos) {
        return {*command, kDefaultThreshold};
    }
    const std::optional<int> threshold = parseThreshold(text.substr(colon + 1));
    if (*command != Command::Threshold || !threshold) {
        throw UsageError{"bad operation \"" + std::string(text) +
                         "\": only threshold takes a value, a whole number from 0 to 255"};
    }
    return {*command, *threshold};
}

Arguments parseArguments(const std::vector<std::string_view>& words) {
    if (words.size() < 2) {
        throw UsageError{"INPUT and OUTPUT are needed"};
    }
    Arguments arguments{std::string(words[0]), std::string(words[1]), SaveFormat::Bmp, {}};
    const std::optional<SaveFormat> format =
        saveFormatForExtension(saveExtension(arguments.output));
    if (!format) {
        throw UsageError{"OUTPUT \"" + arguments.output + "\" must end in .bmp or .jpg"};
    }
    arguments.format = *format;
    for (std::size_t i = 2; i < words.size(); ++i) {
        arguments.steps.push_back(parseStep(words[i]));
    }
    return arguments;
}

// The failure as one line: the file's name first unless the message already names it.
std::string describe(const CodecError& error) {
    std::string line = error.what();
    if (!error.file().empty() && line.find(error.file()) == std::string::npos) {
        line = "\"" + error.file() + "\": " + line;
    }
    if (!error.detail().empty() && line.find(error.detail()) == std::string::npos) {
        line += " (" + error.detail() + ")";
    }
    return line;
}

int run(const Arguments& arguments) {
    Workbench bench;
    try {
        bench.SourceBitmap = readImage(arguments.input);
    } catch (const CodecError& error) {
        std::cerr << "lumivex-cli: cannot read the input: " << describe(error) << '\n';
        return kExitFailure;
    }
    bench.InitialImages();
    for (const Step& step : arguments.steps) {
        bench.run(step.command, step.threshold);
        bench.transferResult();
    }
    try {
        saveImage(bench.ResultBitmap, arguments.output, arguments.format);
    } catch (const CodecError& error) {
        std::cerr << "lumivex-cli: cannot write the output: " << describe(error) << '\n';
        return kExitFailure;
    }
    return EXIT_SUCCESS;
}

}  // namespace
}  // namespace lumivex

int main(int argc, char** argv) {
    using namespace lumivex;
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    for (std::string_view word : words) {
        if (word == "--help" || word == "-h") {
            std::cout << kUsage;
            return EXIT_SUCCESS;
        }
    }
    try {
        return run(parseArguments(words));
    } catch (const UsageError& error) {
        std::cerr << "lumivex-cli: " << error.message << "\n\n" << kUsage;
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        std::cerr << "lumivex-cli: out of memory\n";
        return kExitFailure;
    } catch (const std::exception& error) {
        std::cerr << "lumivex-cli: " << error.what() << '\n';
        return kExitFailure;
    }
}
