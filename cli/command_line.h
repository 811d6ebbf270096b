#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/steps.h"
#include "codec/encoder_settings.h"
#include "codec/picture_formats.h"

namespace lumivex::cli {

// The tool's exit statuses besides 0: something could not be read or written; a wrong command
// line.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// What the command line asks for. Batch mode is chosen by --out-dir.
struct CommandLine {
    enum class Action { Convert, Batch, Help, Version };
    Action action = Action::Convert;
    std::string helpText;  // for Help
    // Convert: input, output, format (of the output) and steps.
    std::string input;
    std::string output;
    PictureFormat format = PictureFormat::Bmp;
    // Batch: the folder, every input, the format asked for (else each input's own) and jobs.
    std::string outDir;
    std::vector<std::string> inputs;
    std::optional<PictureFormat> batchFormat;
    unsigned jobs = 1;
    std::vector<Step> steps;
    // Batch: folders among the inputs walked, hidden names taken, more names from a list.
    bool recursive = false;
    bool hidden = false;
    std::string filesFrom;  // "" for none, "-" for standard input
    bool nulSeparated = false;
    // Both forms: what an existing output meets, and what is only told or also done.
    enum class Overwrite { Replace, Skip, Refuse };
    Overwrite overwrite = Overwrite::Replace;
    bool dryRun = false;
    enum class Verbosity { Quiet, Normal, Verbose };
    Verbosity verbosity = Verbosity::Normal;
    // Both: turn the pixels upright before the steps, writing no orientation.
    bool autoOrient = false;
    // Both: the JPEG quality and the PNG compression effort of the outputs.
    EncoderSettings encoder;
};

// The synopsis shown after a usage error and at the top of --help.
extern const char* const kSynopsis;

// Throws UsageError for a wrong command line.
CommandLine parseCommandLine(int argc, char** argv);

// The processors this process may run on, at least 1.
unsigned availableProcessors();

}  // namespace lumivex::cli
