// Writes into the folder given the seed TIFF files: the baseline forms in strips and in tiles,
// with each compression the reader takes, a two-page file, forms the reader refuses, and a
// few damaged on purpose (cut short, sides far beyond the data).
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seed_file.h"
#include "tests/tiff_in_memory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using lumivex::testing::TiffPage;

struct Form {
    const char* name;
    std::uint16_t photometric;
    int bits;
    int samples;
    std::uint16_t extraSample;
};

constexpr Form kForms[] = {
    {"bilevel", PHOTOMETRIC_MINISWHITE, 1, 1, 0},
    {"gray4", PHOTOMETRIC_MINISBLACK, 4, 1, 0},
    {"gray8", PHOTOMETRIC_MINISBLACK, 8, 1, 0},
    {"gray16", PHOTOMETRIC_MINISBLACK, 16, 1, 0},
    {"gray-alpha8", PHOTOMETRIC_MINISBLACK, 8, 2, EXTRASAMPLE_ASSOCALPHA},
    {"palette4", PHOTOMETRIC_PALETTE, 4, 1, 0},
    {"palette8", PHOTOMETRIC_PALETTE, 8, 1, 0},
    {"rgb8", PHOTOMETRIC_RGB, 8, 3, 0},
    {"rgb16", PHOTOMETRIC_RGB, 16, 3, 0},
    {"rgba8", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA},
    {"rgba16", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_ASSOCALPHA},
};

struct Layout {
    const char* name;
    std::uint16_t compression;
    std::uint32_t rowsPerStrip;
    std::uint32_t tileSide;
};

constexpr Layout kLayouts[] = {
    {"none", COMPRESSION_NONE, 0, 0},
    {"lzw", COMPRESSION_LZW, 3, 0},
    {"deflate", COMPRESSION_ADOBE_DEFLATE, 4, 0},
    {"packbits", COMPRESSION_PACKBITS, 2, 0},
    {"tiles-lzw", COMPRESSION_LZW, 0, 16},
};

TiffPage pageOf(const Form& form, const Layout& layout) {
    TiffPage page;
    page.width = 23;
    page.height = 17;
    page.bits = form.bits;
    page.samples = form.samples;
    page.photometric = form.photometric;
    page.extraSample = form.extraSample;
    page.compression = layout.compression;
    page.rowsPerStrip = layout.rowsPerStrip;
    page.tileSide = layout.tileSide;
    if (form.photometric == PHOTOMETRIC_PALETTE) {
        const int entries = 1 << form.bits;
        for (int i = 0; i < 3 * entries; ++i) {
            page.colourMap.push_back(static_cast<std::uint16_t>(i * 2897));
        }
    }
    const std::uint32_t top = form.bits == 16 ? 65535u : (1u << form.bits) - 1;
    page.sample = [top](int x, int y, int c) {
        return static_cast<std::uint32_t>(x * 37 + y * 11 + c * 71) * 613u % (top + 1);
    };
    return page;
}

bool save(const Bytes& bytes, const std::string& path) {
    return lumivex::fuzzing::saveSeed(bytes, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using lumivex::testing::tiffInMemory;
    const std::string folder = argv[1];
    bool ok = true;
    for (const Form& form : kForms) {
        for (const Layout& layout : kLayouts) {
            ok = save(tiffInMemory({pageOf(form, layout)}),
                      folder + "/" + form.name + "-" + layout.name + ".tif") &&
                 ok;
        }
    }
    ok = save(tiffInMemory({pageOf(kForms[7], kLayouts[1]), pageOf(kForms[2], kLayouts[2])}),
              folder + "/two-pages.tif") &&
         ok;
    TiffPage cmyk = pageOf(kForms[9], kLayouts[0]);
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    ok = save(tiffInMemory({cmyk}), folder + "/cmyk-refused.tif") && ok;
    TiffPage planes = pageOf(kForms[7], kLayouts[0]);
    planes.planar = PLANARCONFIG_SEPARATE;
    ok = save(tiffInMemory({planes}), folder + "/planes-apart-refused.tif") && ok;
    const Bytes lzw = tiffInMemory({pageOf(kForms[7], kLayouts[1])});
    ok = save(Bytes(lzw.begin(), lzw.begin() + static_cast<std::ptrdiff_t>(lzw.size() / 2)),
              folder + "/cut-short.tif") &&
         ok;
    return ok ? 0 : 1;
}
