#pragma once

// JPEG files made by libjpeg in memory, for fixtures and fuzz seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace lumivex::testing {

// Encodes width x height pixels of `components` samples each, sample(x, y, c) from 0 to 255,
// read in the colour space `input`. configure(info) runs after jpeg_set_defaults, for the
// stored colour space, sampling, quality, progression and markers. libjpeg's default error
// handler ends the process on an error, which suits a fixture.
template <class Configure, class Sample>
std::vector<std::uint8_t> jpegInMemory(int width, int height, int components, J_COLOR_SPACE input,
                                       Configure configure, Sample sample) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = input;
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) *
                             static_cast<std::size_t>(components));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                row[static_cast<std::size_t>(x * components + c)] =
                    static_cast<JSAMPLE>(sample(x, y, c));
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// The scan data's first stuffed byte (the 00 after an FF), flipped: the FF becomes a marker in
// the middle of the data, which libjpeg notices.
inline std::vector<std::uint8_t> withFlippedStuffing(std::vector<std::uint8_t> bytes) {
    std::size_t scan = 2;
    while (scan + 4 < bytes.size() && bytes[scan + 1] != 0xDA) {  // to the start of scan
        scan += 2 + static_cast<std::size_t>(bytes[scan + 2] << 8 | bytes[scan + 3]);
    }
    for (std::size_t i = scan + 2; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0x00) {
            bytes[i + 1] ^= 0x10;
            return bytes;
        }
    }
    return {};  // no stuffed byte in the scan
}

// `jpeg` with segments (marker, data) put by hand after its start of image: an APP1 "Exif",
// an APP2 "ICC_PROFILE".
inline std::vector<std::uint8_t> withSegments(
    std::vector<std::uint8_t> jpeg,
    const std::vector<std::pair<int, std::vector<std::uint8_t>>>& segments) {
    std::vector<std::uint8_t> inserted;
    for (const auto& [marker, data] : segments) {
        const std::size_t length = data.size() + 2;
        inserted.insert(inserted.end(), {0xFF, static_cast<std::uint8_t>(marker),
                                         static_cast<std::uint8_t>(length >> 8),
                                         static_cast<std::uint8_t>(length)});
        inserted.insert(inserted.end(), data.begin(), data.end());
    }
    jpeg.insert(jpeg.begin() + 2, inserted.begin(), inserted.end());
    return jpeg;
}

}  // namespace lumivex::testing
