/*
 * Looks commands up and runs them, both from kCommandTable. What has one type across the entries
 * is copied at compile time into an array indexed by enumerator; the row rules, which differ in
 * type, stay in the tuple. apply() gets a fresh rule through withRowRule and hands it to the cycle
 * of its kind.
 */
#include "core/command.h"

#include <array>
#include <tuple>
#include <utility>

#include "core/command_table.h"
#include "core/cycle.h"

namespace lumivex {

namespace {

// The parts of each entry that are the same type for every command, by the command's value.
struct CommandInfo {
    Command command;
    std::string_view name;
    CommandKind kind;
    CommandInputs inputs;
};

constexpr auto kCommands = std::apply(
    [](const auto&... entry) {
        return std::array<CommandInfo, kCommandCount>{
            CommandInfo{entry.command, entry.name, entry.kind, entry.inputs}...};
    },
    kCommandTable);

// Static storage keeps the span that allCommands() returns valid after the call.
constexpr std::array<Command, kCommandCount> kAll = [] {
    std::array<Command, kCommandCount> all{};
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        all[i] = kCommands[i].command;
    }
    return all;
}();

// The index is unchecked, so `command` must be a declared enumerator: Command::Median is 3 and
// finds the fourth entry.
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

// The match is exact, case included.
std::optional<Command> commandFromName(std::string_view name) {
    for (const CommandInfo& entry : kCommands) {
        if (entry.name == name) {
            return entry.command;
        }
    }
    return std::nullopt;
}

bool isNeighbourhood(Command command) {
    return info(command).kind == CommandKind::Neighbourhood;
}

bool takesThreshold(Command command) {
    return info(command).inputs.threshold;
}

bool readsChannelOrder(Command command) {
    return info(command).inputs.channelOrder;
}

Image apply(Command command, const Image& source, int threshold, Image& spare) {
    Image result;
    withRowRule(command, threshold, [&](auto kind, auto rule) {
        // This lambda is instantiated for every entry, so the unsuitable cycle must be discarded
        // at compile time: point rules take one source row, neighbourhood rules three.
        if constexpr (kind == CommandKind::Point) {
            result = pointCycle(source, spare, std::move(rule));
        } else {
            result = neighbourhoodCycle(source, spare, std::move(rule));
        }
    });
    return result;
}

Image apply(Command command, const Image& source, int threshold) {
    Image spare;
    return apply(command, source, threshold, spare);
}

}  // namespace lumivex
