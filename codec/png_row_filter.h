#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumivex {

// How a PNG row's filter is chosen: always None, or, as libpng does, each row the filter whose
// output has the least sum of magnitudes as signed bytes.
enum class PngFilterChoice { None, Adaptive };

// Filters `row` against `above`, the row before it unfiltered (zeros for the first row), with
// `pixelBytes` bytes a pixel (1 below 8 bits a pixel). `out` takes the filter type byte and the
// filtered bytes, row.size() + 1 of them; `scratch` is 4 * row.size() bytes of working room.
void filterPngRow(std::span<const std::uint8_t> row, const std::uint8_t* above,
                  std::size_t pixelBytes, PngFilterChoice choice, std::uint8_t* out,
                  std::uint8_t* scratch);

}  // namespace lumivex
