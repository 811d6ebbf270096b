#pragma once

#include <string>
#include <vector>

namespace lumivex {

// What the window's command line asks for: `lumivex [FILE]`, besides the toolkit's own options
// (-platform, -style, ...), which pass through to it.
struct StartArguments {
    enum class Action { Start, Help, Version, Usage };
    Action action = Action::Start;
    std::string file;                  // the picture or folder to open; "" for none
    std::vector<std::string> ignored;  // further files, which are not opened
    std::string usageError;            // for Usage
};

StartArguments parseStartArguments(int argc, char** argv);

// The text of --help.
extern const char* const kStartHelp;

}  // namespace lumivex
