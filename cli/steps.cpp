#include "cli/steps.h"

#include <optional>
#include <string>
#include <utility>

namespace lumivex::cli {

namespace {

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

}  // namespace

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

Image runSteps(Image image, std::span<const Step> steps) {
    Image spare;
    for (const Step& step : steps) {
        Image result = apply(step.command, image, step.threshold, spare);
        spare = std::move(image);
        image = std::move(result);
    }
    return image;
}

}  // namespace lumivex::cli
