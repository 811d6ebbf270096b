#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/image.h"

namespace lumivex {

// The eight image commands of the workbench, each registered in core/command_table.h.
enum class Command { Gray, Threshold, Invert, Median, Dilate, Erode, Sobel, Prewitt };

// The threshold the slider starts at, and the one scripts get when they give none.
constexpr int kDefaultThreshold = 127;

// Every command, in menu-independent order: gray, threshold, invert, median, dilate, erode,
// sobel, prewitt.
std::span<const Command> allCommands();

// The command's script name ("gray", "threshold", ..., "prewitt").
std::string_view commandName(Command command);
std::optional<Command> commandFromName(std::string_view name);

// True for the commands that compute each pixel from its 3 x 3 neighbourhood.
bool isNeighbourhood(Command command);

// True for the command that takes a threshold ("threshold:T" on the command line).
bool takesThreshold(Command command);

// True for the commands whose result depends on which byte is red: those that weigh the
// channels into a gray value.
bool readsChannelOrder(Command command);

// The command's result for `source`; `threshold` matters to Command::Threshold only. The
// result may take the pixel store of `spare` (see Image::recycled), never that of `source`,
// which may be `spare` itself. A command that throws leaves `spare` as it was.
Image apply(Command command, const Image& source, int threshold, Image& spare);
Image apply(Command command, const Image& source, int threshold = kDefaultThreshold);

}  // namespace lumivex
