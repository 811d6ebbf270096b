/*
 * Builds TIFF files in memory, page by page, from tags and a function that gives each sample.
 * tiffInMemory opens libtiff on a memory sink, has writePage set the tags and write the strips or
 * tiles of each page in turn, closes the handle and returns the sink's bytes. Rows are computed on
 * demand: writePage asks `sample` for the values and packSample puts them into a zeroed row
 * buffer. A failure to open or close throws.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "codec/tiff_client.h"

namespace lumivex::testing {

// One page of a TIFF fixture: the tags that say its form, and `sample(x, y, c)` for each
// sample at the page's depth.
struct TiffPage {
    int width = 0;
    int height = 0;
    int bits = 8;
    int samples = 3;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t extraSample = EXTRASAMPLE_UNSPECIFIED;  // of a sample beyond the colour ones
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint32_t rowsPerStrip = 0;        // 0: one strip
    std::uint32_t tileSide = 0;            // not 0: square tiles of this side
    // Three runs of equal length; libtiff reads 2^bits entries from each, so an 8-bit palette
    // needs 3 * 256 = 768.
    std::vector<std::uint16_t> colourMap;  // red, then green, then blue entries
    // Called only for positions inside the page; c counts through all samples of a pixel, also
    // when they lie in separate planes.
    std::function<std::uint32_t(int, int, int)> sample;
};

// Samples of any width, most significant bit first; 16-bit ones in the host's order, as libtiff
// takes them.
inline void packSample(std::uint8_t* row, std::size_t index, int bits, std::uint32_t value) {
    if (bits == 16) {
        const auto wide = static_cast<std::uint16_t>(value);
        std::memcpy(row + 2 * index, &wide, 2);
        return;
    }
    // Bits are only ever set, so the row must start zeroed. With 4 bits, index 3 starts at bit 12:
    // the value 0xA sets bits 12 and 14, which are 0x08 and 0x02 of row[1].
    const std::size_t first = index * static_cast<std::size_t>(bits);
    for (int b = 0; b < bits; ++b) {
        if ((value >> (bits - 1 - b)) & 1) {
            const std::size_t bit = first + static_cast<std::size_t>(b);
            row[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        }
    }
}

// The tags come before the pixel data, since libtiff settles the layout of strips or tiles by them
// at the first write.
inline void writePage(TIFF* tiff, const TiffPage& page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, page.compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, page.planar);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, page.sampleFormat);
    const int colourSamples = page.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (page.samples > colourSamples) {
        std::vector<std::uint16_t> extras(page.samples - colourSamples, EXTRASAMPLE_UNSPECIFIED);
        extras[0] = page.extraSample;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extras.size()),
                     extras.data());
    }
    if (!page.colourMap.empty()) {
        const std::size_t n = page.colourMap.size() / 3;
        TIFFSetField(tiff, TIFFTAG_COLORMAP, page.colourMap.data(), page.colourMap.data() + n,
                     page.colourMap.data() + 2 * n);
    }
    const int planes = page.planar == PLANARCONFIG_SEPARATE ? page.samples : 1;
    const int perPlane = page.samples / planes;
    // Gives one packed row of `count` pixels from firstX, rounded up to whole bytes: 3 pixels of 3
    // samples at 4 bits are 36 bits, so (36 + 7) / 8 = 5 bytes.
    const auto rowOf = [&](int y, int firstX, int count, int plane) {
        std::vector<std::uint8_t> row((static_cast<std::size_t>(count) * perPlane * page.bits + 7) /
                                      8);
        for (int x = 0; x < count; ++x) {
            for (int c = 0; c < perPlane; ++c) {
                // Tiles at the right and bottom edges are stored whole, so what lies beyond the
                // page is filled with 0.
                const bool inside = firstX + x < page.width && y < page.height;
                packSample(row.data(), static_cast<std::size_t>(x) * perPlane + c, page.bits,
                           inside ? page.sample(firstX + x, y, plane * perPlane + c) : 0);
            }
        }
        return row;
    };
    if (page.tileSide != 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, page.tileSide);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, page.tileSide);
        const auto side = static_cast<int>(page.tileSide);
        for (int top = 0; top < page.height; top += side) {
            for (int left = 0; left < page.width; left += side) {
                std::vector<std::uint8_t> tile;
                for (int r = 0; r < side; ++r) {
                    const auto row = rowOf(top + r, left, side, 0);
                    tile.insert(tile.end(), row.begin(), row.end());
                }
                TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(left),
                              static_cast<std::uint32_t>(top), 0, 0);
            }
        }
    } else {
        TIFFSetField(
            tiff, TIFFTAG_ROWSPERSTRIP,
            page.rowsPerStrip != 0 ? page.rowsPerStrip : static_cast<std::uint32_t>(page.height));
        // A plane's rows are written from top to bottom before the next plane begins, because
        // compressed strips take their rows in order.
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < page.height; ++y) {
                auto row = rowOf(y, 0, page.width, plane);
                TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y),
                                  static_cast<std::uint16_t>(plane));
            }
        }
    }
    TIFFWriteDirectory(tiff);
}

// A TIFF of the pages, in memory.
inline std::vector<std::uint8_t> tiffInMemory(const std::vector<TiffPage>& pages) {
    TiffMemorySink sink;
    TiffHandle handle = TiffHandle::writing(sink, "fixture.tif");
    if (handle.tiff() == nullptr) {
        throw std::runtime_error("libtiff cannot make the fixture");
    }
    for (const TiffPage& page : pages) {
        writePage(handle.tiff(), page);
    }
    // Closing comes before the bytes are read, as libtiff may still hold data to write until then.
    if (!handle.close()) {
        throw std::runtime_error("libtiff cannot make the fixture: " +
                                 handle.messages().firstError);
    }
    return sink.bytes;
}

}  // namespace lumivex::testing
