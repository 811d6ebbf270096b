#include "gui/zoom.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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

}  // namespace

QSize zoomedSize(QSize size, int level) {
    if (level >= 0) {
        return {size.width() << level, size.height() << level};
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
    const int block = 1 << shift;
    const int width = reducedLength(image.width(), shift);
    const int height = reducedLength(image.height(), shift);
    Image reduced = Image::uninitialized(width, height);
    // Column sums of up to 16 rows and then row sums of up to 16 of them stay below 2^16.
    std::vector<std::uint16_t> columns(image.rowBytes());
    for (int y = 0; y < height; ++y) {
        const int top = y << shift;
        const int rows = std::min(block, image.height() - top);
        std::uint16_t* __restrict sums = columns.data();
        const std::size_t bytes = image.rowBytes();
        {
            const std::uint8_t* __restrict in = image.row(top);
            for (std::size_t i = 0; i < bytes; ++i) {
                sums[i] = in[i];
            }
        }
        for (int r = 1; r < rows; ++r) {
            const std::uint8_t* __restrict in = image.row(top + r);
            for (std::size_t i = 0; i < bytes; ++i) {
                sums[i] = static_cast<std::uint16_t>(sums[i] + in[i]);
            }
        }
        std::uint8_t* out = reduced.mutableRow(y);
        for (int x = 0; x < width; ++x) {
            const int left = x << shift;
            const int count = std::min(block, image.width() - left);
            const unsigned pixels = static_cast<unsigned>(count * rows);
            for (int c = 0; c < Image::kBytesPerPixel; ++c) {
                unsigned sum = 0;
                for (int k = 0; k < count; ++k) {
                    sum += sums[static_cast<std::size_t>(left + k) * Image::kBytesPerPixel +
                                static_cast<std::size_t>(c)];
                }
                out[static_cast<std::size_t>(x) * Image::kBytesPerPixel +
                    static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>((sum + pixels / 2) / pixels);
            }
        }
    }
    return reduced;
}

QImage enlargedPart(const Image& image, int level, const QRect& part) {
    QImage enlarged(part.size(), QImage::Format_BGR888);
    const int cell = 1 << level;
    const bool grid = level >= kGridZoomLevel;
    for (int y = 0; y < part.height(); ++y) {
        const int zoomedY = part.top() + y;
        const std::uint8_t* in = image.row(zoomedY >> level);
        std::uint8_t* out = enlarged.scanLine(y);
        const bool gridRow = grid && zoomedY % cell == 0;
        for (int x = 0; x < part.width(); ++x) {
            const int zoomedX = part.left() + x;
            const std::uint8_t* pixel =
                in + static_cast<std::size_t>(zoomedX >> level) * Image::kBytesPerPixel;
            std::uint8_t* target = out + static_cast<std::size_t>(x) * Image::kBytesPerPixel;
            if (gridRow || (grid && zoomedX % cell == 0)) {
                setGridPixel(target, pixel);
            } else {
                target[0] = pixel[0];
                target[1] = pixel[1];
                target[2] = pixel[2];
            }
        }
    }
    return enlarged;
}

}  // namespace lumivex
