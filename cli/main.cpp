// lumivex-cli: the workbench's operations from scripts, on one picture or on many at once.
//
//   lumivex-cli [--format FMT] INPUT OUTPUT [OPERATION ...]
//   lumivex-cli --out-dir DIR [--format FMT] [--jobs N] [--ops OP[,OP...]] INPUT...
//
// The first form loads INPUT, runs each OPERATION in turn as one full cycle with its result
// taken back as the next input (as the transfer button does), and writes the last result to
// OUTPUT. Exit status: 0 done; 1 INPUT could not be read or OUTPUT could not be written (the
// reason on stderr; OUTPUT is then left as it was); 2 the command line is wrong (the usage on
// stderr); 130, 143 or 129 after SIGINT, SIGTERM or SIGHUP (see interruption.h). Keep this form
// stable: the window's results are checked against it. The second form is the batch of batch.cpp.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <thread>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/interruption.h"
#include "cli/picture_files.h"
#include "cli/steps.h"
#include "codec/codec_error.h"
#include "core/version.h"

namespace lumivex::cli {
namespace {

// What --dry-run and the overwrite policy make of the first form before any reading: the exit
// status to end with, or none to go on.
std::optional<int> settleBeforeReading(const CommandLine& line) {
    struct stat status {};
    const bool exists = line.output != kStandardStream && lstat(line.output.c_str(), &status) == 0;
    if (line.dryRun) {
        const bool refused = exists && line.overwrite == CommandLine::Overwrite::Refuse;
        std::cout << displayPath(line.input) << " -> " << displayPath(line.output)
                  << (!exists ? ""
                      : line.overwrite == CommandLine::Overwrite::Replace
                          ? " (replaces the file there)"
                      : refused ? " (exists: fails, --no-clobber)"
                                : " (exists: skipped)")
                  << '\n';
        return refused ? kExitFailure : EXIT_SUCCESS;
    }
    if (exists && line.overwrite == CommandLine::Overwrite::Skip) {
        if (line.verbosity == CommandLine::Verbosity::Verbose) {
            std::cerr << "lumivex-cli: \"" << displayPath(line.output) << "\" exists: skipped\n";
        }
        return EXIT_SUCCESS;
    }
    if (exists && line.overwrite == CommandLine::Overwrite::Refuse) {
        std::cerr << "lumivex-cli: \"" << displayPath(line.output)
                  << "\" exists already and is kept (--no-clobber)\n";
        return kExitFailure;
    }
    return std::nullopt;
}

int convert(const CommandLine& line) {
    if (const std::optional<int> status = settleBeforeReading(line)) {
        return *status;
    }
    InputPicture picture;
    try {
        picture = readInput(line.input, line.autoOrient);
    } catch (const CodecError& error) {
        std::cerr << "lumivex-cli: cannot read the input: " << describe(error) << '\n';
        return kExitFailure;
    }
    const Image image = runSteps(std::move(picture.image), line.steps);
    try {
        // The one picture may have every processor.
        writeOutput(image, line.output, line.format, picture.metadata, availableProcessors(),
                    line.encoder);
    } catch (const CodecError& error) {
        std::cerr << "lumivex-cli: cannot write the output: " << describe(error) << '\n';
        return kExitFailure;
    }
    return EXIT_SUCCESS;
}

int run(const CommandLine& line) {
    switch (line.action) {
        case CommandLine::Action::Help:
            std::cout << line.helpText;
            return EXIT_SUCCESS;
        case CommandLine::Action::Version:
            std::cout << "lumivex-cli " << kVersion << '\n';
            return EXIT_SUCCESS;
        case CommandLine::Action::Convert:
            return convert(line);
        case CommandLine::Action::Batch:
            return runBatch(line);
    }
    return kExitFailure;
}

int runTool(int argc, char** argv) {
    try {
        return run(parseCommandLine(argc, argv));
    } catch (const UsageError& error) {
        std::cerr << "lumivex-cli: " << error.message << "\n\n"
                  << kSynopsis
                  << "Run lumivex-cli --help for the options, operations and formats.\n";
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        std::cerr << "lumivex-cli: out of memory\n";
        return kExitFailure;
    } catch (const std::exception& error) {
        std::cerr << "lumivex-cli: " << error.what() << '\n';
        return kExitFailure;
    }
}

}  // namespace
}  // namespace lumivex::cli

int main(int argc, char** argv) {
    using namespace lumivex::cli;
    endOnTerminatingSignals();
    return unlessEnding(runTool(argc, argv));
}
