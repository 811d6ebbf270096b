#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace lumivex::python {

// Where a NumPy array keeps its pixels: a (H, W, 3) array of bytes, or a (H, W) gray one, with
// any strides (negative and zero ones included), as NumPy's own buffer description gives them.
struct PixelLayout {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    bool gray = false;
    std::ptrdiff_t rowStride = 0;
    std::ptrdiff_t pixelStride = 0;
    std::ptrdiff_t channelStride = 0;  // unused for gray

    const std::uint8_t* pixel(int x, int y) const { return data + y * rowStride + x * pixelStride; }

    // True when every row is 3 × W bytes of its own, as the row kernels read and write them.
    bool packedRows() const;

    // The first and one past the last byte the array may touch: two arrays whose spans meet may
    // share pixels.
    std::pair<const std::uint8_t*, const std::uint8_t*> span() const;
};

bool mayShareBytes(const PixelLayout& a, const PixelLayout& b);

// The rows of an array as the row kernels read them: 3 × W bytes, in the array's own channel
// order or, with `swapRedBlue`, with the first and third byte of every pixel exchanged. Packed
// rows read in their own order are the array's bytes themselves; the others (gray arrays
// widened to three equal bytes, strided views, swapped rows) are copied into one of four
// scratch rows. A row stays valid while at most three other rows are asked for, which covers
// the four rows the neighbourhood kernels read at once; a scratch row keeps its address for
// the row it holds, so that a kernel that remembers rows by address sees distinct rows.
class SourceRows {
  public:
    SourceRows(const PixelLayout& layout, bool swapRedBlue);

    const std::uint8_t* row(int y);

  private:
    PixelLayout layout_;
    bool direct_;
    bool swap_;
    std::array<std::vector<std::uint8_t>, 4> slots_;
    std::array<int, 4> slotRows_{-1, -1, -1, -1};
};

// The rows of an array the kernels write: row(y) is where row y's 3 × W bytes go, and
// store(y) puts them into the array when they went to scratch (two rows of it, for kernels that
// write two rows at once) (a gray array takes the first
// byte of every pixel, whose three bytes the commands leave equal on gray input).
class TargetRows {
  public:
    explicit TargetRows(const PixelLayout& layout);

    bool direct() const { return direct_; }
    const PixelLayout& layout() const { return layout_; }
    std::uint8_t* row(int y);
    void store(int y);

  private:
    PixelLayout layout_;
    bool direct_;
    std::array<std::vector<std::uint8_t>, 2> scratch_;
};

}  // namespace lumivex::python
