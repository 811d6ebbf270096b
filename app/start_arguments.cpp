/*
 * Sorts the words of the command line into one file to open, further files to report, or a request
 * that ends the program early. The words are read once from left to right, and the first help,
 * version or unknown option decides the result. The toolkit's options are recognized only to be
 * stepped over: argv is not changed, so the toolkit can still read them afterwards.
 */
#include "app/start_arguments.h"

#include <array>
#include <string_view>

namespace lumivex {

const char* const kStartHelp =
    "usage: lumivex [FILE]\n"
    "       lumivex --help | --version\n"
    "\n"
    "Opens the Lumivex image processing workbench. With FILE, a BMP, JPEG, PNG, TIFF or\n"
    "Netpbm picture, the window starts with it opened, as Open with OK would open it; with a\n"
    "folder, the selection dialog starts browsing there. A picture dropped onto the window is\n"
    "opened the same way.\n";

namespace {

// The toolkit's own options that take a value, which the toolkit removes from the command line.
constexpr std::array<std::string_view, 14> kToolkitOptionsWithValue = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",     "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-style",         "-stylesheet", "-session",
    "-display",     "-geometry",           "-title",         "-name"};
constexpr std::array<std::string_view, 6> kToolkitFlags = {
    "-reverse", "-widgetcount", "-nograb", "-dograb", "-sync", "-qmljsdebugger"};

template <std::size_t N>
bool among(std::string_view word, const std::array<std::string_view, N>& options) {
    for (std::string_view option : options) {
        // Qt takes "-style" and "--style" alike.
        if (word == option || (word.size() > 1 && word[0] == '-' && word.substr(1) == option)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// For example, "a.bmp -style fusion b.png" gives file "a.bmp" and ignored {"b.png"}. An early
// return drops the files met so far, since they are copied to the result only at the end.
StartArguments parseStartArguments(int argc, char** argv) {
    StartArguments arguments;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // A lone "-" counts as a file name, and after "--" so does a word such as "-x.bmp".
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            files.emplace_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h") {
            arguments.action = StartArguments::Action::Help;
            return arguments;
        } else if (word == "--version") {
            arguments.action = StartArguments::Action::Version;
            return arguments;
        } else if (among(word, kToolkitOptionsWithValue)) {
            // Steps over the value, so that it is not taken for a file or an option: in "-style
            // --help" no help is shown. If the value is missing, the loop simply ends.
            ++i;
        } else if (among(word, kToolkitFlags) || word.starts_with("-qmljsdebugger=")) {
            continue;
        } else {
            arguments.action = StartArguments::Action::Usage;
            arguments.usageError = "unknown option \"" + std::string(word) + "\"";
            return arguments;
        }
    }
    if (!files.empty()) {
        arguments.file = files.front();
        arguments.ignored.assign(files.begin() + 1, files.end());
    }
    return arguments;
}

}  // namespace lumivex
