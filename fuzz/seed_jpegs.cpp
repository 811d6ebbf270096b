// Writes the seed JPEG files that cjpeg cannot make: CMYK and YCCK, with and without an Adobe
// marker; two components; and progressive files with hundreds of empty scans, over a small and
// over a large declared picture, which reach the readers' work bounds.
#include <cstddef>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <vector>

#include <jpeglib.h>

#include "fuzz/seed_file.h"
#include "tests/jpeg_in_memory.h"

namespace lumivex::fuzzing {
namespace {

using Bytes = std::vector<unsigned char>;

struct Seed {
    const char* name;
    int components;
    J_COLOR_SPACE stored;  // the colour space in the file
    bool adobeMarker;
    bool progressive;
    int emptyScans = 0;    // appended before the end marker
    int declaredSide = 0;  // written into the frame header instead of the real size, if not 0
};

constexpr Seed kSeeds[] = {
    {"cmyk.jpg", 4, JCS_CMYK, false, false},
    {"cmyk-adobe.jpg", 4, JCS_CMYK, true, false},
    {"ycck-adobe.jpg", 4, JCS_YCCK, true, false},
    {"ycck-adobe-progressive.jpg", 4, JCS_YCCK, true, true},
    {"two-components.jpg", 2, JCS_UNKNOWN, false, false},
    {"scans-600.jpg", 3, JCS_YCbCr, false, true, 600},
    {"scans-200-over-2048-squared.jpg", 3, JCS_YCbCr, false, true, 200, 2048},
};

Bytes encoded(const Seed& seed) {
    const J_COLOR_SPACE input = seed.components == 4   ? JCS_CMYK
                                : seed.components == 3 ? JCS_RGB
                                                       : JCS_UNKNOWN;
    return testing::jpegInMemory(
        24, 16, seed.components, input,
        [&](jpeg_compress_struct& info) {
            jpeg_set_colorspace(&info, seed.stored);
            for (int c = 0; c < info.num_components; ++c) {
                info.comp_info[c].h_samp_factor = 1;
                info.comp_info[c].v_samp_factor = 1;
            }
            jpeg_set_quality(&info, 80, TRUE);
            info.write_Adobe_marker = seed.adobeMarker ? TRUE : FALSE;
            if (seed.progressive) {
                jpeg_simple_progression(&info);
            }
        },
        [](int x, int y, int c) { return (10 + 5 * c) * x + 15 * y; });
}

void declareSide(Bytes& bytes, int side) {
    for (std::size_t i = 2; i + 9 < bytes.size();) {
        if (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2) {
            for (std::size_t at : {i + 5, i + 7}) {
                bytes[at] = static_cast<unsigned char>(side >> 8);
                bytes[at + 1] = static_cast<unsigned char>(side);
            }
            return;
        }
        i += 2 + static_cast<std::size_t>(bytes[i + 2] << 8 | bytes[i + 3]);
    }
}

// DC scans of all three components without data: libjpeg pads each with zeros.
void appendEmptyScans(Bytes& bytes, int count) {
    const Bytes scan = {0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0, 3, 0, 0, 0, 0};
    bytes.resize(bytes.size() - 2);
    for (int i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), scan.begin(), scan.end());
    }
    bytes.insert(bytes.end(), {0xFF, 0xD9});
}

}  // namespace

void writeSeeds(SeedFolder& folder) {
    for (const Seed& seed : kSeeds) {
        Bytes bytes = encoded(seed);
        if (seed.declaredSide != 0) {
            declareSide(bytes, seed.declaredSide);
        }
        if (seed.emptyScans != 0) {
            appendEmptyScans(bytes, seed.emptyScans);
        }
        folder.save(seed.name, bytes);
    }
}

}  // namespace lumivex::fuzzing
