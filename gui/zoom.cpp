#include "gui/zoom.h"

#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/vector_clones.h"

namespace lumivex {

namespace {

int reducedLength(int length, int shift) {
    return (length + (1 << shift) - 1) >> shift;
}

// The grid stands out from any pixel: half as bright over a light one, half-way to white over a
// dark one.
void setGridPixel(std::uint8_t* out, const std::uint8_t* pixel) {
    const bool light = pixel[0] + pixel[1] + pixel[2] >= 3 * 128;
    for (int c = 0; c < Image::kBytesPerPixel; ++c) {
        out[c] = static_cast<std::uint8_t>(light ? pixel[c] / 2 : pixel[c] / 2 + 128);
    }
}

// The column sums of a band of rows: sums[i] = byte i of rows top to top + count - 1 added,
// four rows at a time into the sums.
LUMIVEX_KERNEL_INLINE void startSums(const std::uint8_t* __restrict in,
                                     std::uint16_t* __restrict sums, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        sums[i] = in[i];
    }
}

LUMIVEX_KERNEL_INLINE void addFourRows(const std::uint8_t* __restrict a,
                                       const std::uint8_t* __restrict b,
                                       const std::uint8_t* __restrict c,
                                       const std::uint8_t* __restrict d,
                                       std::uint16_t* __restrict sums, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        sums[i] = static_cast<std::uint16_t>(sums[i] + a[i] + b[i] + c[i] + d[i]);
    }
}

LUMIVEX_KERNEL_INLINE void addOneRow(const std::uint8_t* __restrict in,
                                     std::uint16_t* __restrict sums, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        sums[i] = static_cast<std::uint16_t>(sums[i] + in[i]);
    }
}

LUMIVEX_KERNEL_INLINE void columnSumsPlain(const Image& image, int top, int count,
                                           std::uint16_t* sums) {
    const std::size_t bytes = image.rowBytes();
    startSums(image.row(top), sums, bytes);
    int r = 1;
    for (; r + 4 <= count; r += 4) {
        addFourRows(image.row(top + r), image.row(top + r + 1), image.row(top + r + 2),
                    image.row(top + r + 3), sums, bytes);
    }
    for (; r < count; ++r) {
        addOneRow(image.row(top + r), sums, bytes);
    }
}

void columnSums(const Image& image, int top, int count, std::uint16_t* sums) {
    runKernel<KernelBodies<columnSumsPlain>>(image, top, count, sums);
}
// One row of the reduced picture from the column sums of its band of `rows` rows, in blocks of
// Block pixels; a last block narrower than that averages the pixels it has.
template <int Block>
void averageBlocks(const std::uint16_t* sums, int imageWidth, int rows, std::uint8_t* out) {
    constexpr int kChannels = Image::kBytesPerPixel;
    const int whole = imageWidth / Block;
    const unsigned pixels = static_cast<unsigned>(Block * rows);
    const bool power = rows == Block;
    for (int x = 0; x < whole; ++x) {
        const std::uint16_t* block = sums + static_cast<std::size_t>(x) * Block * kChannels;
        unsigned channels[kChannels] = {};
        for (int k = 0; k < Block; ++k) {
            for (int c = 0; c < kChannels; ++c) {
                channels[c] += block[k * kChannels + c];
            }
        }
        for (int c = 0; c < kChannels; ++c) {
            // A whole block divides by a power of two.
            const unsigned mean = power ? (channels[c] + pixels / 2) / (Block * Block)
                                        : (channels[c] + pixels / 2) / pixels;
            out[x * kChannels + c] = static_cast<std::uint8_t>(mean);
        }
    }
    const int rest = imageWidth - whole * Block;
    if (rest > 0) {
        const std::uint16_t* block = sums + static_cast<std::size_t>(whole) * Block * kChannels;
        const unsigned restPixels = static_cast<unsigned>(rest * rows);
        for (int c = 0; c < kChannels; ++c) {
            unsigned sum = 0;
            for (int k = 0; k < rest; ++k) {
                sum += block[k * kChannels + c];
            }
            out[whole * kChannels + c] =
                static_cast<std::uint8_t>((sum + restPixels / 2) / restPixels);
        }
    }
}

// Bands of reduced rows go to the commands' threads, each with its own column sums, taken
// before the bands start so that none of them allocates.
template <int Block>
void reduceByBlocks(const Image& image, Image& reduced) {
    const Bands bands =
        bandsFor(0, reduced.height(), image.rowBytes() * static_cast<std::size_t>(image.height()));
    std::vector<std::vector<std::uint16_t>> columns(static_cast<std::size_t>(bands.count),
                                                    std::vector<std::uint16_t>(image.rowBytes()));
    std::uint8_t* first = reduced.mutableRow(0);
    runBands(bands, [&](int band, int from, int to) {
        std::vector<std::uint16_t>& sums = columns[static_cast<std::size_t>(band)];
        for (int y = from; y < to; ++y) {
            const int top = y * Block;
            const int rows = std::min(Block, image.height() - top);
            columnSums(image, top, rows, sums.data());
            averageBlocks<Block>(sums.data(), image.width(), rows,
                                 first + static_cast<std::ptrdiff_t>(y) * reduced.stride());
        }
    });
}

}  // namespace

QSize zoomedSize(QSize size, int level) {
    if (level >= 0) {
        // No surface is larger than a widget can be; a longer picture is cut there.
        const auto enlarged = [level](int length) {
            return static_cast<int>(
                std::min<std::int64_t>(std::int64_t{length} << level, QWIDGETSIZE_MAX));
        };
        return {enlarged(size.width()), enlarged(size.height())};
    }
    return {reducedLength(size.width(), -level), reducedLength(size.height(), -level)};
}

int fitZoomLevel(QSize picture, QSize view) {
    if (picture.isEmpty()) {
        return 0;
    }
    for (int level = kMaxZoomLevel; level > kMinZoomLevel; --level) {
        const QSize zoomed = zoomedSize(picture, level);
        if (zoomed.width() <= view.width() && zoomed.height() <= view.height()) {
            return level;
        }
    }
    return kMinZoomLevel;
}

QPoint imagePointAt(QPoint point, int level) {
    if (level >= 0) {
        return {point.x() >> level, point.y() >> level};
    }
    return {point.x() << -level, point.y() << -level};
}

Image reducedImage(const Image& image, int level) {
    const int shift = -level;
    Image reduced = Image::uninitialized(reducedLength(image.width(), shift),
                                         reducedLength(image.height(), shift));
    // Column sums of up to 16 rows and then row sums of up to 16 of them stay below 2^16.
    static_assert(kMinZoomLevel >= -4);
    switch (shift) {
        case 1:
            reduceByBlocks<2>(image, reduced);
            break;
        case 2:
            reduceByBlocks<4>(image, reduced);
            break;
        case 3:
            reduceByBlocks<8>(image, reduced);
            break;
        default:
            reduceByBlocks<16>(image, reduced);
            break;
    }
    return reduced;
}

QImage enlargedPart(const Image& image, int level, const QRect& part) {
    QImage enlarged(part.size(), QImage::Format_BGR888);
    const int cell = 1 << level;
    const bool grid = level >= kGridZoomLevel;
    const std::size_t bytes = static_cast<std::size_t>(part.width()) * Image::kBytesPerPixel;
    // Each image row is enlarged once, as it shows between the grid lines and on one; the
    // surface rows copy whichever they are.
    std::vector<std::uint8_t> plain(bytes);
    std::vector<std::uint8_t> gridded(bytes);
    int enlargedRow = -1;
    for (int y = 0; y < part.height(); ++y) {
        const int zoomedY = part.top() + y;
        if (zoomedY >> level != enlargedRow) {
            enlargedRow = zoomedY >> level;
            const std::uint8_t* in = image.row(enlargedRow);
            for (int x = 0; x < part.width(); ++x) {
                const int zoomedX = part.left() + x;
                const std::uint8_t* pixel =
                    in + static_cast<std::size_t>(zoomedX >> level) * Image::kBytesPerPixel;
                const std::size_t at = static_cast<std::size_t>(x) * Image::kBytesPerPixel;
                if (grid) {
                    setGridPixel(&gridded[at], pixel);
                }
                if (grid && zoomedX % cell == 0) {
                    setGridPixel(&plain[at], pixel);
                } else {
                    std::memcpy(&plain[at], pixel, Image::kBytesPerPixel);
                }
            }
        }
        const bool gridRow = grid && zoomedY % cell == 0;
        std::memcpy(enlarged.scanLine(y), gridRow ? gridded.data() : plain.data(), bytes);
    }
    return enlarged;
}

}  // namespace lumivex
