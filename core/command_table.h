#pragma once

// The one registration of every command: its name, its kind, what it reads and its row rule
// (whose scratch, if any, is the rule object's own). apply(), the names, the tool's operation list
// and the Python module all read it from here; a new command is an enumerator, one entry and its
// kernel.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/command.h"
#include "core/edges.h"
#include "core/median.h"
#include "core/morphology.h"
#include "core/point_ops.h"
#include "core/store_instructions.h"

namespace lumivex {

// Point: rule(sourceRow, targetRow, width, stores) rewrites every pixel of a row.
// Neighbourhood: rule(above, row, below, targetRow, width, stores) writes pixels 1 to W - 2 of
// a row from the 3 x 3 neighbourhoods around them.
enum class CommandKind { Point, Neighbourhood };

// What a command reads besides its picture: the threshold, and which byte is red (the weights
// of the gray value).
struct CommandInputs {
    bool threshold = false;
    bool channelOrder = false;
};

// One command: `rule(threshold)` makes a fresh row rule of kind kKind for one run.
template <CommandKind kKind, class MakeRule>
struct CommandEntry {
    static constexpr CommandKind kind = kKind;
    Command command;
    std::string_view name;
    CommandInputs inputs;
    MakeRule rule;
};

template <class MakeRule>
constexpr CommandEntry<CommandKind::Point, MakeRule> pointCommand(Command command,
                                                                  std::string_view name,
                                                                  CommandInputs inputs,
                                                                  MakeRule rule) {
    return {command, name, inputs, rule};
}

template <class MakeRule>
constexpr CommandEntry<CommandKind::Neighbourhood, MakeRule> neighbourhoodCommand(
    Command command, std::string_view name, MakeRule rule) {
    return {command, name, {}, rule};
}

inline constexpr auto kCommandTable = std::tuple{
    pointCommand(Command::Gray, "gray", {.channelOrder = true}, [](int) { return grayRow; }),
    pointCommand(Command::Threshold, "threshold", {.threshold = true, .channelOrder = true},
                 [](int threshold) {
                     return [threshold](const std::uint8_t* in, std::uint8_t* out, int width,
                                        StoreInstructions stores) {
                         thresholdRow(in, out, width, threshold, stores);
                     };
                 }),
    pointCommand(Command::Invert, "invert", {}, [](int) { return invertRow; }),
    neighbourhoodCommand(Command::Median, "median", [](int) { return MedianRows{}; }),
    neighbourhoodCommand(Command::Dilate, "dilate",
                         [](int) { return Morphology(Morphology::Kind::Dilate); }),
    neighbourhoodCommand(Command::Erode, "erode",
                         [](int) { return Morphology(Morphology::Kind::Erode); }),
    neighbourhoodCommand(Command::Sobel, "sobel", [](int) { return sobelRow; }),
    neighbourhoodCommand(Command::Prewitt, "prewitt", [](int) { return prewittRow; }),
};

inline constexpr std::size_t kCommandCount = std::tuple_size_v<decltype(kCommandTable)>;

// Entry i is the command of enumerator i, so that a command finds its entry by its value.
static_assert(
    [] {
        return std::apply(
            [](const auto&... entry) {
                std::size_t i = 0;
                return ((static_cast<std::size_t>(entry.command) == i++) && ...);
            },
            kCommandTable);
    }(),
    "kCommandTable lists the commands in the order of enum Command");

// Calls run(kind, rule) with the kind of `command` as a std::integral_constant (for if
// constexpr) and a fresh row rule made for `threshold`.
template <class Run>
void withRowRule(Command command, int threshold, Run&& run) {
    std::apply(
        [&](const auto&... entry) {
            (void)((entry.command == command
                        ? (run(std::integral_constant<CommandKind,
                                                      std::remove_cvref_t<decltype(entry)>::kind>{},
                               entry.rule(threshold)),
                           true)
                        : false) ||
                   ...);
        },
        kCommandTable);
}

}  // namespace lumivex
