#pragma once

#include <optional>

#include "core/command.h"
#include "python/pixel_rows.h"

namespace lumivex::python {

// The channel order of a colour array: NumPy's and scikit-image's red-green-blue, or OpenCV's
// blue-green-red, which is the kernels' own.
enum class ChannelOrder { Rgb, Bgr };

// Writes `command`'s result for `source` into `target`, an array of the same shape whose bytes
// do not overlap the source's, by the rules of the workbench's cycle: point commands rewrite
// every pixel; 3 × 3 commands keep the outer rows and columns, and pictures under 3 pixels wide
// or high come out as copies. Only gray and threshold depend on the channel order (the weights
// of the gray value); every other command treats the three channels alike, so their rows are
// read in the array's own order.
void runCommand(Command command, int threshold, const PixelLayout& source, ChannelOrder order,
                const PixelLayout& target);

// Otsu's threshold of the gray values: those of the gray command for a colour array, the
// array's own values for a gray one. Empty when no threshold puts pixels on both sides.
std::optional<int> otsuOf(const PixelLayout& source, ChannelOrder order);

}  // namespace lumivex::python
