/*
 * Turns the program's arguments into a CommandLine, or throws UsageError with the reason they are
 * refused. parseCommandLine lets CLI11 fill local variables, then checks the combinations CLI11 is
 * not told about, and the presence of --out-dir chooses between the single-picture form, finished
 * by completeConvert, and the batch form. The help text is built from the same format table that
 * the error messages list, so a format added there appears in both. No picture is opened here:
 * apart from the arguments, only the kind of a stream or path is looked at.
 */
#include "cli/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <span>
#include <string_view>

#include "cli/picture_files.h"
#include "core/processors.h"

namespace lumivex::cli {

const char* const kSynopsis =
    "usage: lumivex-cli [--format FMT] [--auto-orient] [--] INPUT OUTPUT [OPERATION ...]\n"
    "       lumivex-cli --out-dir DIR [--format FMT] [--auto-orient] [--jobs N]\n"
    "                   [--ops OP[,OP...]] [-r [--hidden]] [--files-from LIST [-0]]\n"
    "                   [--] [INPUT...]\n"
    "       lumivex-cli --help | --version\n";

namespace {

// Limits only a number given to --jobs; the default, the processor count, does not pass through
// this check.
constexpr unsigned kMostJobs = 1024;

// Printed after the synopsis, through make_usage below.
constexpr const char* kDescription =
    "Runs the workbench's operations on pictures without a display.\n"
    "The first form reads INPUT, applies each OPERATION in the order given, each to the result\n"
    "of the one before, and writes OUTPUT; an existing OUTPUT is replaced whole or not at all.\n"
    "The second form does the same for every INPUT, writing DIR/<stem>.<ext> (DIR is created\n"
    "when missing), --jobs pictures at a time, one failed picture not stopping the others.\n"
    "With -r a folder among the INPUTs is walked, and each picture found is written to\n"
    "DIR/<its path below that folder>/<stem>.<ext>, so that the tree is kept.\n"
    "Two inputs that would give the same output name, or an output that would replace an\n"
    "input, are refused before any work. Names that start with a dash go after \"--\".\n";

// After the line of operations, which the command table gives.
constexpr const char* kFooterAfterOperations =
    "           threshold alone means T = 127; T is 0 to 255.\n"
    "\n"
    "Formats, known by the extension, letter case ignored:\n"
    "  FMT   read                      written\n";

// Follows the lines footer() makes from the format table, so it must not depend on how many there
// are.
constexpr const char* kFooterAfterFormats =
    "A batch output has the extension FMT; without --format each input keeps its own format.\n"
    "\"-\" as INPUT is standard input, its format known by its first bytes; \"-\" as OUTPUT is\n"
    "standard output, written in --format (bmp when not given).\n"
    "Gray JPEGs decode through 236 gray levels with Floyd-Steinberg dithering, as in the\n"
    "workbench's window.\n"
    "\n"
    "The EXIF orientation (JPEG, PNG eXIf, TIFF tag) and the ICC profile of an input go to a\n"
    "JPEG, PNG or TIFF output unchanged, the pixels as stored; a BMP or PPM output holds\n"
    "neither, so there the pixels stay as stored and the orientation is lost. --auto-orient\n"
    "turns the pixels upright first and writes no orientation.\n"
    "\n"
    "When standard error is a terminal, a batch shows its progress there.\n"
    "--dry-run prints \"INPUT -> OUTPUT\" for each input, and what an existing output would\n"
    "meet, and exits as the run would for its command line; nothing is read or written.\n"
    "Exit status: 0 every input was read whole and every output written; 1 an input could\n"
    "not be read (a damaged file libjpeg went on with, a bad checksum, a picture without\n"
    "pixels included) or an output not written (one line each on standard error, no output\n"
    "left for it); 2 a wrong command line; 130, 143 or 129 after SIGINT, SIGTERM or SIGHUP.\n"
    "A batch ends with a summary line when a picture failed or was skipped, with -v, and on a\n"
    "terminal; -q drops it.\n";

// CLI11's help with the synopsis first, in place of its generated usage line, and then the
// description.
class HelpFormatter : public CLI::Formatter {
  public:
    // CLI11 prints the description before the usage, so giving the synopsis as the description and
    // the description as the usage puts the two in the wanted order.
    std::string make_description(const CLI::App*) const override { return kSynopsis; }
    std::string make_usage(const CLI::App*, std::string) const override {
        return std::string("\n") + kDescription;
    }
};

// "bmp, jpg, png, tif or ppm".
std::string formatNames() {
    std::vector<std::string_view> names;
    for (const PictureFormatEntry& entry : pictureFormatTable()) {
        names.push_back(entry.name);
    }
    return listedAs(names, " or ");
}

// ".bmp, .jpg, .png, .tif, .tiff, .ppm or .pnm".
std::string writtenExtensions() {
    // A format may be written under several extensions, so the entries' lists are joined first and
    // "or" comes once, before the last of them all.
    std::vector<std::string_view> extensions;
    for (const PictureFormatEntry& entry : pictureFormatTable()) {
        extensions.insert(extensions.end(), entry.writeExtensions.begin(),
                          entry.writeExtensions.end());
    }
    return listedAs(extensions, " or ");
}

// Fills up with spaces but never cuts: "bmp" at width 6 gains three spaces, while a text longer
// than the width stays whole and shifts what follows it.
std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

// ".tif" and ".tiff" give ".tif .tiff"; an empty list gives an empty text.
std::string spaced(std::span<const std::string_view> extensions) {
    std::string text;
    for (std::string_view extension : extensions) {
        text += (text.empty() ? "" : " ") + std::string(extension);
    }
    return text;
}

// The help's last part, with a line for each format of the format table.
std::string footer() {
    std::string text = "OPERATION: " + operationList() + "\n" + kFooterAfterOperations;
    for (const PictureFormatEntry& entry : pictureFormatTable()) {
        // The widths 6 and 26 match the heading "FMT   read ... written" that ends
        // kFooterAfterOperations; change them together or the columns no longer line up.
        text += "  " + padded(std::string(entry.name), 6) +
                padded(spaced(entry.readExtensions), 26) + spaced(entry.writeExtensions) + ", " +
                std::string(entry.writtenForm) + "\n";
    }
    return text + kFooterAfterFormats;
}

// An empty name means that no format was asked for, which each form then settles in its own way:
// by OUTPUT's name in the first, by each input's own format in a batch.
std::optional<PictureFormat> parseFormat(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    const std::optional<PictureFormat> format = formatNamed(name);
    if (!format) {
        throw UsageError{"unknown --format \"" + name + "\": " + formatNames()};
    }
    return format;
}

// Keeps the order of the words, since each operation works on the result of the one before.
std::vector<Step> parseSteps(const std::vector<std::string>& words) {
    std::vector<Step> steps;
    for (const std::string& word : words) {
        steps.push_back(parseStep(word));
    }
    return steps;
}

// Empty pieces are kept, so "a,,b" gives "a", "" and "b", and an empty list gives one empty word.
// They go on to parseStep like any other word instead of vanishing here.
std::vector<std::string> splitOps(const std::string& list) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // For "gray,edges" the first round takes 4 characters from 0 and the next starts at 5. No
        // comma is left then, and npos - 5 is more than what remains, so substr stops at the end
        // of the text.
        words.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos) {
            return words;
        }
        start = comma + 1;
    }
}

// Picture bytes would only garble a terminal's screen, and reading a picture from one would wait
// for somebody to type it.
void refuseTerminal(int fd, const char* what) {
    if (isatty(fd)) {
        throw UsageError{std::string(what) + " is a terminal: redirect it or name a file"};
    }
}

// A pipe or a character device (/dev/null, >(...)): written in place as a stream, its name
// saying nothing of a format.
bool isStreamPath(const std::string& path) {
    // stat follows links, so a link such as /dev/stdout is judged by what it leads to. A path that
    // does not exist is no stream, and its name must then give the format.
    struct stat status {};
    return stat(path.c_str(), &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

// Fills in the first form: INPUT, OUTPUT, then the operations. All it can refuse is refused before
// any picture is read.
void completeConvert(CommandLine& line, const std::vector<std::string>& words,
                     const std::optional<PictureFormat>& format) {
    if (words.size() < 2) {
        throw UsageError{"INPUT and OUTPUT are needed"};
    }
    line.input = words[0];
    line.output = words[1];
    // The size check above makes begin() + 2 valid; with exactly two words the range is empty and
    // the picture is only converted.
    line.steps = parseSteps(std::vector(words.begin() + 2, words.end()));
    if (line.output == kStandardStream) {
        line.format = format.value_or(PictureFormat::Bmp);
        refuseTerminal(STDOUT_FILENO, "standard output");
    } else {
        // The extension is asked first and --format may only confirm it: "out.png" with --format
        // jpg is refused. --format decides alone only for a pipe or device whose name gives no
        // format. An ordinary file with an unknown extension is refused even with --format.
        const std::optional<PictureFormat> named = writeFormatForName(line.output);
        if (!named && isStreamPath(line.output)) {
            if (!format) {
                throw UsageError{"OUTPUT \"" + line.output +
                                 "\" is a pipe or a device: name its format with --format"};
            }
            line.format = *format;
        } else if (!named) {
            throw UsageError{"OUTPUT \"" + line.output + "\" must end in " + writtenExtensions() +
                             ", or be -"};
        } else if (format && *format != *named) {
            throw UsageError{"--format " + std::string(formatName(*format)) +
                             " does not match OUTPUT \"" + line.output + "\""};
        } else {
            line.format = *named;
        }
    }
    if (line.input == kStandardStream) {
        refuseTerminal(STDIN_FILENO, "standard input");
    }
}

}  // namespace

// The qualified call reaches the function in lumivex; unqualified, the name would find this one
// and recurse without end.
unsigned availableProcessors() {
    return static_cast<unsigned>(lumivex::availableProcessors());
}

// CLI11 writes into the locals below by reference, so they must live until parsing is over. A
// local whose option is absent keeps its initial value, and app.count is what tells an option left
// out from one given an empty or default value.
CommandLine parseCommandLine(int argc, char** argv) {
    CLI::App app("", "lumivex-cli");
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(footer());
    app.get_formatter()->column_width(22);
    app.set_help_flag("-h,--help", "Print this help and exit");
    // Only a flag to CLI11, so parsing goes on past it and a malformed option beside --version is
    // still an error.
    bool version = false;
    app.add_flag("--version", version, "Print the version and exit");
    std::string outDir;
    app.add_option("--out-dir", outDir, "Batch mode: write one output per INPUT into DIR")
        ->option_text("DIR");
    std::string formatText;
    app.add_option("--format", formatText,
                   formatNames() +
                       ": the format of OUTPUT \"-\" (default bmp)\n"
                       "and of batch outputs (default: each input's own); a named OUTPUT's\n"
                       "extension must agree with it")
        ->option_text("FMT");
    // The zero is never used as a count: it is replaced by the processor count at the end when
    // --jobs is absent, and the range check refuses a zero given by hand.
    unsigned jobs = 0;
    app.add_option("--jobs", jobs,
                   "Batch mode: pictures processed at once, each by one worker\n"
                   "(default: the processors available)")
        ->option_text("N")
        ->check(CLI::Range(1u, kMostJobs));
    std::string ops;
    app.add_option("--ops", ops, "Batch mode: the operations for every INPUT, comma-separated")
        ->option_text("OP[,OP...]");
    bool autoOrient = false;
    app.add_flag("--auto-orient", autoOrient,
                 "Turn the pixels upright as the input's EXIF orientation asks,\n"
                 "before the operations, and write no orientation");
    // The help below spells the default out as 88, so a new kJpegQuality needs that text changed
    // with it.
    int quality = kJpegQuality;
    app.add_option("--quality", quality, "JPEG outputs' quality, 1 to 100 (default 88)")
        ->option_text("Q")
        ->check(CLI::Range(1, 100));
    // Here too the help names the default, 6, in words of its own, apart from kPngCompression.
    int compression = kPngCompression;
    app.add_option("--compression", compression,
                   "PNG outputs' effort, 0 (stored) to 9: the default, 6, is the writer's\n"
                   "own measured strategy; any other value zlib's own at that level")
        ->option_text("N")
        ->check(CLI::Range(0, 9));
    bool recursive = false;
    app.add_flag("-r,--recursive", recursive,
                 "Batch mode: walk folders among the INPUTs (links to folders are not\n"
                 "followed), keeping their tree below DIR");
    bool hidden = false;
    app.add_flag("--hidden", hidden, "Batch mode: also take names starting with \".\"");
    std::string filesFrom;
    app.add_option("--files-from", filesFrom,
                   "Batch mode: more INPUTs from LIST, one a line (\"-\": standard input)")
        ->option_text("LIST");
    bool nulSeparated = false;
    app.add_flag("-0,--null", nulSeparated,
                 "The names of --files-from are separated by NUL bytes (find -print0)");
    // Three separate flags rather than one value, so that giving two of them can be noticed and
    // refused after parsing.
    bool overwrite = false;
    bool skipExisting = false;
    bool noClobber = false;
    app.add_flag("--overwrite", overwrite, "Replace an existing output (the default)");
    app.add_flag("--skip-existing", skipExisting,
                 "Leave an existing output as it is; the input counts as skipped");
    app.add_flag("--no-clobber", noClobber,
                 "An existing output is a failure of its input, left as it is");
    bool dryRun = false;
    app.add_flag("-n,--dry-run", dryRun, "Print what would be written, and write nothing");
    bool quiet = false;
    bool verbose = false;
    app.add_flag("-q,--quiet", quiet, "No summary line; failures are still reported");
    app.add_flag("-v,--verbose", verbose, "One line for every picture written");
    std::vector<std::string> words;
    // Takes every word that belongs to no option, in order; their meaning depends on the form
    // chosen later. The empty group keeps it out of the help.
    app.add_option("words", words)->group("");

    CommandLine line;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so it must be caught first, or --help would end as
        // a usage error.
        line.action = CommandLine::Action::Help;
        line.helpText = app.help();
        return line;
    } catch (const CLI::ParseError& error) {
        throw UsageError{error.what()};
    }
    // Returns before the checks of combinations, so --version wins over options that would exclude
    // each other.
    if (version) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    const std::optional<PictureFormat> format = parseFormat(formatText);
    line.autoOrient = autoOrient;
    line.encoder = EncoderSettings{quality, compression};
    // The flags add up as 0 or 1, so any two of them give 2. --overwrite names the default but
    // still conflicts with the others.
    if (overwrite + skipExisting + noClobber > 1) {
        throw UsageError{"--overwrite, --skip-existing and --no-clobber exclude each other"};
    }
    if (quiet && verbose) {
        throw UsageError{"--quiet and --verbose exclude each other"};
    }
    line.overwrite = skipExisting ? CommandLine::Overwrite::Skip
                     : noClobber  ? CommandLine::Overwrite::Refuse
                                  : CommandLine::Overwrite::Replace;
    line.dryRun = dryRun;
    line.verbosity = quiet     ? CommandLine::Verbosity::Quiet
                     : verbose ? CommandLine::Verbosity::Verbose
                               : CommandLine::Verbosity::Normal;
    // Asks for the option's presence, not for a name in it; an empty LIST gets its own message
    // further down.
    if (nulSeparated && app.count("--files-from") == 0) {
        throw UsageError{"-0 is for the names of --files-from"};
    }
    // Presence decides the form, not the text: an empty --out-dir still means a batch and is
    // refused as one below, instead of turning the command into a conversion.
    if (app.count("--out-dir") == 0) {
        // Without this an option that only a batch uses would be ignored in silence. -0 needs no
        // entry, as it was already refused without --files-from, which is listed.
        for (const char* batchOnly :
             {"--jobs", "--ops", "--recursive", "--hidden", "--files-from"}) {
            if (app.count(batchOnly) != 0) {
                throw UsageError{std::string(batchOnly) + " is for batch mode, with --out-dir"};
            }
        }
        completeConvert(line, words, format);
        return line;
    }
    line.action = CommandLine::Action::Batch;
    if (outDir.empty() || outDir == kStandardStream) {
        throw UsageError{"--out-dir needs a folder"};
    }
    if (hidden && !recursive) {
        throw UsageError{"--hidden is for the folders that -r walks"};
    }
    // An empty LIST must not get through, because from here on an empty filesFrom means that there
    // is no list, in the next check as well as in gatherInputs.
    if (app.count("--files-from") != 0 && filesFrom.empty()) {
        throw UsageError{"--files-from needs a file, or - for standard input"};
    }
    // With --files-from the words may be missing altogether. Whether the list holds any name is
    // seen only when the batch reads it.
    if (words.empty() && filesFrom.empty()) {
        throw UsageError{"batch mode needs at least one INPUT, or --files-from"};
    }
    // A batch output takes its stem from the input's name, and "-" has none. As LIST, "-" stays
    // allowed, since there it supplies names and not a picture.
    for (const std::string& word : words) {
        if (word == kStandardStream) {
            throw UsageError{"standard input has no name for an output in DIR; use the first form"};
        }
    }
    line.outDir = outDir;
    line.inputs = words;
    line.recursive = recursive;
    line.hidden = hidden;
    line.filesFrom = filesFrom;
    line.nulSeparated = nulSeparated;
    line.batchFormat = format;
    // Only an upper limit: runBatch starts no more workers than there are pictures.
    line.jobs = app.count("--jobs") != 0 ? jobs : availableProcessors();
    // An empty --ops is parsed as one empty operation instead of passing for none. Without the
    // option the steps stay empty and the pictures are only converted.
    if (app.count("--ops") != 0) {
        line.steps = parseSteps(splitOps(ops));
    }
    return line;
}

}  // namespace lumivex::cli
