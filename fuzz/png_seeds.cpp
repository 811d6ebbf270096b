// Writes into the folder given the seed PNG files: every colour type and bit depth, plain and
// interlaced, with and without transparency, one with ancillary chunks of every kind libspng
// parses, and a few damaged on purpose (cut short, a broken checksum, sides far beyond the
// data).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/seed_file.h"
#include "tests/png_in_memory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using lumivex::testing::PngForm;

struct Form {
    const char* name;
    int colourType;
    int bitDepth;
};

constexpr Form kForms[] = {
    {"gray1", 0, 1},         {"gray2", 0, 2},    {"gray4", 0, 4},    {"gray8", 0, 8},
    {"gray16", 0, 16},       {"rgb8", 2, 8},     {"rgb16", 2, 16},   {"palette1", 3, 1},
    {"palette2", 3, 2},      {"palette4", 3, 4}, {"palette8", 3, 8}, {"gray-alpha8", 4, 8},
    {"gray-alpha16", 4, 16}, {"rgba8", 6, 8},    {"rgba16", 6, 16},
};

std::uint32_t sampleOf(int x, int y, int c, int bitDepth, int paletteSize) {
    const std::uint32_t value = static_cast<std::uint32_t>(x * 37 + y * 11 + c * 71);
    if (paletteSize != 0) {
        return value % static_cast<std::uint32_t>(paletteSize);
    }
    return bitDepth == 16 ? value * 257 % 65536 : value % (1u << bitDepth);
}

Bytes encoded(const Form& form, bool interlaced, bool transparency,
              const std::function<void(spng_ctx*)>& extras = {}) {
    PngForm png;
    png.colourType = form.colourType;
    png.bitDepth = form.bitDepth;
    png.interlaced = interlaced;
    png.extras = extras;
    int paletteSize = 0;
    if (form.colourType == SPNG_COLOR_TYPE_INDEXED) {
        paletteSize = std::min(1 << form.bitDepth, 100);
        for (int i = 0; i < paletteSize; ++i) {
            png.palette.push_back({static_cast<std::uint8_t>(i * 5),
                                   static_cast<std::uint8_t>(i * 7),
                                   static_cast<std::uint8_t>(255 - i), 0});
        }
    }
    if (transparency) {
        spng_trns trns{};
        trns.gray = 1;
        trns.red = 1;
        trns.green = 2;
        trns.blue = 3;
        trns.n_type3_entries = static_cast<std::uint32_t>(paletteSize / 2 + 1);
        for (std::uint32_t i = 0; i < trns.n_type3_entries; ++i) {
            trns.type3_alpha[i] = static_cast<std::uint8_t>(i * 40);
        }
        png.transparency = trns;
    }
    return lumivex::testing::pngInMemory(19, 13, png, [&](int x, int y, int c) {
        return sampleOf(x, y, c, form.bitDepth, paletteSize);
    });
}

void addAncillaryChunks(spng_ctx* context) {
    spng_set_gama(context, 0.45455);
    spng_set_srgb(context, 0);
    static char keyword[] = "Comment";
    static char text[] = "Lumivex fuzzing seed, a text long enough to compress somewhat well";
    spng_text texts[2]{};
    std::strcpy(texts[0].keyword, keyword);
    texts[0].type = SPNG_TEXT;
    texts[0].length = std::strlen(text);
    texts[0].text = text;
    std::strcpy(texts[1].keyword, "Title");
    texts[1].type = SPNG_ZTXT;
    texts[1].length = std::strlen(text);
    texts[1].text = text;
    spng_set_text(context, texts, 2);
    spng_phys phys{2835, 2835, 1};
    spng_set_phys(context, &phys);
    spng_time time{2026, 12, 21, 1, 2, 3};
    spng_set_time(context, &time);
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
    const std::string folder = argv[1];
    bool ok = true;
    for (const Form& form : kForms) {
        for (const bool interlaced : {false, true}) {
            const bool canKey = form.colourType <= SPNG_COLOR_TYPE_INDEXED;
            for (const bool transparency : {false, true}) {
                if (transparency && !canKey) {
                    continue;
                }
                const std::string name = folder + "/" + form.name +
                                         (interlaced ? "-interlaced" : "") +
                                         (transparency ? "-trns" : "") + ".png";
                ok = save(encoded(form, interlaced, transparency), name) && ok;
            }
        }
    }
    const Bytes plain = encoded(kForms[5], false, false, addAncillaryChunks);
    ok = save(plain, folder + "/ancillary-chunks.png") && ok;
    ok = save(Bytes(plain.begin(),
                    plain.begin() + static_cast<std::ptrdiff_t>(plain.size() * 2 / 3)),
              folder + "/cut-short.png") &&
         ok;
    Bytes badChecksum = plain;
    badChecksum[badChecksum.size() - 20] ^= 0x40;
    ok = save(badChecksum, folder + "/bad-checksum.png") && ok;
    Bytes tall = encoded(kForms[3], false, false);
    tall[20] = 0x40;  // the height's top byte: 2^30 and more rows
    ok = save(tall, folder + "/declares-a-billion-rows.png") && ok;
    return ok ? 0 : 1;
}
