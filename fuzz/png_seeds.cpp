// Writes the seed PNG files: every form the reader's tests decode (each colour type and bit
// depth, with and without transparency), plain and interlaced; one with ancillary chunks of
// every kind libspng parses; and a few damaged on purpose (cut short, a broken checksum, sides
// far beyond the data).
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/seed_file.h"
#include "tests/png_forms.h"

namespace lumivex::fuzzing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::kPngForms;
using testing::PngFormCase;
using testing::PngFormPicture;

constexpr int kWidth = 19;
constexpr int kHeight = 13;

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

}  // namespace

void writeSeeds(SeedFolder& folder) {
    for (const PngFormCase& form : kPngForms) {
        for (const bool interlaced : {false, true}) {
            folder.save(std::string(form.name) + (interlaced ? "-interlaced" : "") + ".png",
                        PngFormPicture(form, interlaced, kWidth, kHeight).bytes());
        }
    }
    const PngFormCase& rgb = entryNamed(kPngForms, "rgb8");
    const PngFormPicture withChunks(rgb, false, kWidth, kHeight, addAncillaryChunks);
    const Bytes& plain = withChunks.bytes();
    folder.save("ancillary-chunks.png", plain);
    folder.save(
        "cut-short.png",
        Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(plain.size() * 2 / 3)));
    Bytes badChecksum = plain;
    badChecksum[badChecksum.size() - 20] ^= 0x40;
    folder.save("bad-checksum.png", badChecksum);
    Bytes tall = PngFormPicture(rgb, false, kWidth, kHeight).bytes();
    tall[20] = 0x40;  // the height's top byte: 2^30 and more rows
    folder.save("declares-a-billion-rows.png", tall);
}

}  // namespace lumivex::fuzzing
