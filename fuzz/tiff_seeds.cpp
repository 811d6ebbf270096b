// Writes the seed TIFF files: every form the reader's tests decode, in each of their layouts
// (strips and tiles, each compression the reader takes), a two-page file, forms the reader
// refuses, and one damaged on purpose (cut short).
#include <cstddef>
#include <string>
#include <vector>

#include "fuzz/seed_file.h"
#include "tests/tiff_forms.h"
#include "tests/tiff_in_memory.h"

namespace lumivex::fuzzing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::kTiffForms;
using testing::kTiffLayouts;
using testing::TiffForm;
using testing::TiffFormPage;
using testing::tiffInMemory;
using testing::TiffLayout;
using testing::TiffPage;

constexpr int kWidth = 23;
constexpr int kHeight = 17;

}  // namespace

void writeSeeds(SeedFolder& folder) {
    for (const TiffForm& form : kTiffForms) {
        const TiffFormPage page(form, kWidth, kHeight);
        for (const TiffLayout& layout : kTiffLayouts) {
            folder.save(std::string(form.name) + "-" + layout.name + ".tif",
                        tiffInMemory({page.page(layout)}));
        }
    }
    const TiffFormPage rgb(entryNamed(kTiffForms, "rgb8"), kWidth, kHeight);
    const TiffFormPage rgba(entryNamed(kTiffForms, "rgba8"), kWidth, kHeight);
    const TiffFormPage gray(entryNamed(kTiffForms, "gray8"), kWidth, kHeight);
    const TiffLayout& lzw = entryNamed(kTiffLayouts, "StripsLzw");
    const TiffLayout& oneStrip = entryNamed(kTiffLayouts, "OneStrip");
    folder.save(
        "two-pages.tif",
        tiffInMemory({rgb.page(lzw), gray.page(entryNamed(kTiffLayouts, "StripsDeflate"))}));
    TiffPage cmyk = rgba.page(oneStrip);
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    folder.save("cmyk-refused.tif", tiffInMemory({cmyk}));
    TiffPage planes = rgb.page(oneStrip);
    planes.planar = PLANARCONFIG_SEPARATE;
    folder.save("planes-apart-refused.tif", tiffInMemory({planes}));
    const Bytes whole = tiffInMemory({rgb.page(lzw)});
    folder.save(
        "cut-short.tif",
        Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
}

}  // namespace lumivex::fuzzing
