#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/image.h"

namespace lumivex::cli {

// One operation of the command line: "gray", "threshold:T" and so on.
struct Step {
    Command command;
    int threshold;
};

struct UsageError {
    std::string message;
};

// Throws UsageError for a word that names no operation or gives a bad threshold, saying which.
Step parseStep(std::string_view text);

// Every operation as the help lists them: "gray | threshold[:T] | invert | ...".
std::string operationList();

// Each step in turn, each on the result of the one before, as the window's transfer button
// takes a result back. Two pictures at most are alive at once.
Image runSteps(Image image, std::span<const Step> steps);

}  // namespace lumivex::cli
