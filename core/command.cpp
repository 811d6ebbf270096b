#include "core/command.h"

#include <array>

#include "core/cycle.h"
#include "core/edges.h"
#include "core/median.h"
#include "core/morphology.h"
#include "core/point_ops.h"

namespace lumivex {

namespace {

struct CommandInfo {
    Command command;
    std::string_view name;
    bool neighbourhood;
};

constexpr std::array<CommandInfo, 8> kCommands{{
    {Command::Gray, "gray", false},
    {Command::Threshold, "threshold", false},
    {Command::Invert, "invert", false},
    {Command::Median, "median", true},
    {Command::Dilate, "dilate", true},
    {Command::Erode, "erode", true},
    {Command::Sobel, "sobel", true},
    {Command::Prewitt, "prewitt", true},
}};

constexpr std::array<Command, 8> kAll = [] {
    std::array<Command, 8> all{};
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        all[i] = kCommands[i].command;
    }
    return all;
}();

const CommandInfo& info(Command command) {
    return kCommands[static_cast<std::size_t>(command)];
}

}  // namespace

std::span<const Command> allCommands() {
    return kAll;
}

std::string_view commandName(Command command) {
    return info(command).name;
}

std::optional<Command> commandFromName(std::string_view name) {
    for (const CommandInfo& entry : kCommands) {
        if (entry.name == name) {
            return entry.command;
        }
    }
    return std::nullopt;
}

bool isNeighbourhood(Command command) {
    return info(command).neighbourhood;
}

Image apply(Command command, const Image& source, int threshold, Image& spare) {
    switch (command) {
        case Command::Gray:
            return pointCycle(source, spare, grayRow);
        case Command::Threshold:
            return pointCycle(source, spare,
                              [threshold](const std::uint8_t* in, std::uint8_t* out, int width,
                                          StoreInstructions stores) {
                                  thresholdRow(in, out, width, threshold, stores);
                              });
        case Command::Invert:
            return pointCycle(source, spare, invertRow);
        case Command::Median:
            return neighbourhoodCycle(source, spare, MedianRows{});
        case Command::Dilate:
            return neighbourhoodCycle(source, spare, Morphology(Morphology::Kind::Dilate));
        case Command::Erode:
            return neighbourhoodCycle(source, spare, Morphology(Morphology::Kind::Erode));
        case Command::Sobel:
            return neighbourhoodCycle(source, spare, sobelRow);
        case Command::Prewitt:
            return neighbourhoodCycle(source, spare, prewittRow);
    }
    return source;
}

Image apply(Command command, const Image& source, int threshold) {
    Image spare;
    return apply(command, source, threshold, spare);
}

}  // namespace lumivex
