#pragma once

#include <cstdint>
#include <vector>

namespace lumivex {

// The EXIF orientation of a picture as stored, 1 to 8: 1 shows the rows as they are, 2 mirrors
// them left to right, 3 turns them half a turn, 4 mirrors them top to bottom, 5 swaps rows and
// columns, 6 turns them a quarter turn clockwise, 7 swaps and turns them half a turn, 8 turns
// them a quarter turn anticlockwise. TIFF's Orientation tag uses the same numbers.
constexpr int kUpright = 1;

// What a picture file says about its pixels besides their colours, carried from an input file
// to the files written from it.
struct PictureMetadata {
    int orientation = kUpright;
    std::vector<std::uint8_t> iccProfile;  // the colour profile the pixels are in; empty: none
};

}  // namespace lumivex
