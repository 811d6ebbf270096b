#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumivex::testing {

// What a run of lumivex-cli gave: its exit status (-1 when it did not exit) and its output.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

inline std::string textOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program through the shell as `prefix` 'PROGRAM' 'ARGUMENT'..., standard input from
// `stdinFile` (else /dev/null); its output is caught in files named from `captureBase`, which
// must lie outside any folder the test compares.
inline Outcome runProgram(const std::string& prefix, const std::string& program,
                          const std::vector<std::string>& arguments, const std::string& stdinFile,
                          const std::string& captureBase) {
    std::string command = prefix + "'" + program + "'";
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    const std::string out = captureBase + ".out";
    const std::string err = captureBase + ".err";
    command += " <'" + (stdinFile.empty() ? std::string("/dev/null") : stdinFile) + "'";
    command += " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, textOf(out), textOf(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return outcome;
}

}  // namespace lumivex::testing
