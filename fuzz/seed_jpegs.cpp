// Writes small CMYK and YCCK JPEG files, with and without an Adobe marker, into the folder
// given: seeds for the fuzz targets that cjpeg cannot make.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

struct Seed {
    const char* name;
    J_COLOR_SPACE stored;  // the colour space in the file
    bool adobeMarker;
    bool progressive;
};

constexpr Seed kSeeds[] = {
    {"cmyk.jpg", JCS_CMYK, false, false},
    {"cmyk-adobe.jpg", JCS_CMYK, true, false},
    {"ycck-adobe.jpg", JCS_YCCK, true, false},
    {"ycck-adobe-progressive.jpg", JCS_YCCK, true, true},
};

bool writeSeed(const Seed& seed, const std::string& folder) {
    constexpr int kWidth = 24;
    constexpr int kHeight = 16;
    const std::string path = folder + "/" + seed.name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);  // exits on an error: fine for a seed writer
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, seed.stored);
    jpeg_set_quality(&info, 80, TRUE);
    info.write_Adobe_marker = seed.adobeMarker ? TRUE : FALSE;
    if (seed.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(kWidth * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            row[4 * x] = static_cast<JSAMPLE>(10 * x);
            row[4 * x + 1] = static_cast<JSAMPLE>(15 * y);
            row[4 * x + 2] = static_cast<JSAMPLE>(5 * (x + y));
            row[4 * x + 3] = static_cast<JSAMPLE>(x * y % 64);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const Seed& seed : kSeeds) {
        if (!writeSeed(seed, argv[1])) {
            return 1;
        }
    }
    return 0;
}
