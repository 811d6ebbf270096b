/*
 * Turns operation words into steps and runs them over a picture. parseStep splits a word at its
 * first colon, looks the name up and checks any threshold, throwing UsageError before a step
 * exists; runSteps then passes the picture from one step to the next.
 */
#include "cli/steps.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace lumivex::cli {

namespace {

// The threshold T of "threshold:T", or what is wrong with it.
int parseThreshold(std::string_view text, std::string_view word) {
    const auto refuse = [&](const std::string& reason) {
        return UsageError{"bad operation \"" + std::string(word) + "\": the threshold \"" +
                          std::string(text) + "\" " + reason};
    };
    if (text.empty()) {
        throw UsageError{"bad operation \"" + std::string(word) +
                         "\": the threshold is missing after \":\""};
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            throw refuse("is not a whole number from 0 to 255 (digits only)");
        }
        // The cap keeps a long run of digits from overflowing int while staying above 255: "99999"
        // goes 9, 99, 999, 1000, 1000 and is refused. Leading zeros pass, so "007" is 7.
        value = std::min(value * 10 + (c - '0'), 1000);
    }
    if (value > 255) {
        throw refuse("is above 255");
    }
    return value;
}

}  // namespace

Step parseStep(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    const std::optional<Command> command = commandFromName(name);
    if (!command) {
        throw UsageError{"unknown operation \"" + std::string(text) + "\""};
    }
    // A bare name gets the default threshold, whereas "threshold:" with nothing after the colon is
    // an error.
    if (colon == std::string_view::npos) {
        return {*command, kDefaultThreshold};
    }
    if (!takesThreshold(*command)) {
        throw UsageError{"bad operation \"" + std::string(text) +
                         "\": only threshold takes a value, a whole number from 0 to 255"};
    }
    return {*command, parseThreshold(text.substr(colon + 1), text)};
}

std::string operationList() {
    std::string list;
    for (Command command : allCommands()) {
        if (!list.empty()) {
            list += " | ";
        }
        list += commandName(command);
        if (takesThreshold(command)) {
            list += "[:T]";
        }
    }
    return list;
}

Image runSteps(Image image, std::span<const Step> steps) {
    Image spare;
    for (const Step& step : steps) {
        Image result = apply(step.command, image, step.threshold, spare);
        // The input just used becomes the spare handed to the next apply, and must be moved out
        // before the result overwrites it. With no steps the picture returns unchanged.
        spare = std::move(image);
        image = std::move(result);
    }
    return image;
}

}  // namespace lumivex::cli
