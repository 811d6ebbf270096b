// lumivex-cli: the workbench's operations from scripts, on one picture or on many at once.
//
//   lumivex-cli [--format FMT] INPUT OUTPUT [OPERATION ...]
//   lumivex-cli --out-dir DIR [--format FMT] [--jobs N] [--ops OP[,OP...]] INPUT...
//
// The first form loads INPUT, runs each OPERATION in turn as one full cycle with its result
// taken back as the next input (as the transfer button does), and writes the last result to
// OUTPUT. Exit status: 0 done; 1 INPUT could not be read or OUTPUT could not be written (the
// reason on stderr; OUTPUT is then left as it was); 2 the command line is wrong (the usage on
// stderr). Keep this form stable: the window's results are checked against it. The second
// form is the batch of batch.cpp.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <thread>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/picture_files.h"
#include "cli/steps.h"
#include "codec/codec_error.h"
#include "core/version.h"

namespace lumivex::cli {
namespace {

int convert(const CommandLine& line) {
    Image image;
    try {
        image = readInput(line.input);
    } catch (const CodecError& error) {
        std::cerr << "lumivex-cli: cannot read the input: " << describe(error) << '\n';
        return kExitFailure;
    }
    image = runSteps(std::move(image), line.steps);
    try {
        // The one picture may have every processor.
        writeOutput(image, line.output, line.format, std::thread::hardware_concurrency());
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

}  // namespace
}  // namespace lumivex::cli

int main(int argc, char** argv) {
    using namespace lumivex::cli;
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
