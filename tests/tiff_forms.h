/*
 * Lists pixel forms and file layouts for TIFF test pages and generates the samples to fill them. A
 * TiffFormPage is built from one form and a size, and page() then combines it with any layout, so
 * each form can be written in each layout with identical pixels. Samples are computed on request
 * from their position, not stored.
 */
#pragma once

#include <cstdint>

#include "tests/sample_hash.h"
#include "tests/tiff_in_memory.h"

namespace lumivex::testing {

// The forms of TIFF the reader takes, and the layouts of their pixels in the file: the reader's
// tests decode every form in every layout, and the fuzzer's seeds start from the same pages.
struct TiffForm {
    const char* name;
    std::uint16_t photometric;
    int bits;
    int samples;
    // Zero both where there is no extra sample and for an unspecified one, as the two share that
    // value; the sample count, 3 against 4 for RGB, tells them apart.
    std::uint16_t extraSample;
    // Keeps colour map entries within 0 to 255, although TIFF stores them as 16-bit values.
    bool eightBitColourMap = false;
};

inline constexpr TiffForm kTiffForms[] = {
    {"bilevelWhiteIsZero", PHOTOMETRIC_MINISWHITE, 1, 1, 0},
    {"bilevelBlackIsZero", PHOTOMETRIC_MINISBLACK, 1, 1, 0},
    {"gray4", PHOTOMETRIC_MINISBLACK, 4, 1, 0},
    {"gray8", PHOTOMETRIC_MINISBLACK, 8, 1, 0},
    {"gray8WhiteIsZero", PHOTOMETRIC_MINISWHITE, 8, 1, 0},
    {"gray16", PHOTOMETRIC_MINISBLACK, 16, 1, 0},
    {"grayAlpha8", PHOTOMETRIC_MINISBLACK, 8, 2, EXTRASAMPLE_UNASSALPHA},
    {"grayPremultiplied16", PHOTOMETRIC_MINISBLACK, 16, 2, EXTRASAMPLE_ASSOCALPHA},
    {"palette4", PHOTOMETRIC_PALETTE, 4, 1, 0},
    {"palette8", PHOTOMETRIC_PALETTE, 8, 1, 0},
    {"palette8EightBitMap", PHOTOMETRIC_PALETTE, 8, 1, 0, true},
    {"rgb8", PHOTOMETRIC_RGB, 8, 3, 0},
    {"rgb16", PHOTOMETRIC_RGB, 16, 3, 0},
    {"rgba8", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA},
    {"rgbPremultiplied8", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_ASSOCALPHA},
    {"rgba16", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA},
    {"rgbExtraUnspecified8", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNSPECIFIED},
};

// A tileSide of 0 means strips. Tiles use 16, the smallest side TIFF allows, since tile sides must
// be multiples of 16.
struct TiffLayout {
    const char* name;
    std::uint16_t compression;
    std::uint32_t rowsPerStrip;
    std::uint32_t tileSide;
};

inline constexpr TiffLayout kTiffLayouts[] = {
    {"OneStrip", COMPRESSION_NONE, 0, 0},
    {"StripsLzw", COMPRESSION_LZW, 4, 0},
    {"StripsDeflate", COMPRESSION_ADOBE_DEFLATE, 5, 0},
    {"StripsPackBits", COMPRESSION_PACKBITS, 1, 0},
    {"TilesNone", COMPRESSION_NONE, 0, 16},
    {"TilesLzw", COMPRESSION_LZW, 0, 16},
};

// A page of one form: samples over the whole range, alpha often fully clear or opaque,
// premultiplied colours never above their alpha. The pages it gives call back into it.
class TiffFormPage {
  public:
    TiffFormPage(const TiffForm& form, int width, int height) : form_(form) {
        page_.width = width;
        page_.height = height;
        page_.bits = form.bits;
        page_.samples = form.samples;
        page_.photometric = form.photometric;
        page_.extraSample = form.extraSample;
        if (form.photometric == PHOTOMETRIC_PALETTE) {
            const int entries = 1 << form.bits;
            // All reds come first, then the greens, then the blues, as TIFF orders them. With 16
            // entries, the green of entry 5 is at 16 + 5 = 21.
            page_.colourMap.resize(3 * entries);
            for (int c = 0; c < 3; ++c) {
                for (int i = 0; i < entries; ++i) {
                    const std::uint32_t v = hashed(i, 7, c);
                    page_.colourMap[c * entries + i] =
                        static_cast<std::uint16_t>(form.eightBitColourMap ? v % 256 : v);
                }
            }
        }
        // The function holds this object's address, so the object must outlive the pages it gives.
        // Copying is disabled because a copy's page would still call the original.
        page_.sample = [this](int x, int y, int c) { return sample(x, y, c); };
    }
    TiffFormPage(const TiffFormPage&) = delete;
    TiffFormPage& operator=(const TiffFormPage&) = delete;

    TiffPage page(const TiffLayout& layout) const {
        TiffPage page = page_;
        page.compression = layout.compression;
        page.rowsPerStrip = layout.rowsPerStrip;
        page.tileSide = layout.tileSide;
        return page;
    }

    std::uint32_t sample(int x, int y, int c) const {
        const std::uint32_t top = largest();
        const bool alpha = hasAlpha() && c == form_.samples - 1;
        // On a third of the diagonals alpha is extreme: x + y = 0 or 6 gives 0, 3 or 9 gives the
        // maximum. Colour samples compute the same alpha again from the same arguments, which
        // keeps them consistent with the stored one.
        const std::uint32_t a = (x + y) % 3 == 0 ? ((x + y) % 2 == 0 ? 0 : top)
                                                 : hashed(x, y, form_.samples - 1) % (top + 1);
        if (alpha) {
            return a;
        }
        const std::uint32_t v = hashed(x, y, c) % (top + 1);
        // Since v is at most top, the result cannot exceed a: 200 * 128 / 255 = 100. At 16 bits
        // the largest product, 65535 * 65535, still fits in 32 bits.
        return form_.extraSample == EXTRASAMPLE_ASSOCALPHA ? v * a / top : v;
    }

  protected:
    // An unspecified extra sample is not alpha, so it gets plain hashed values like a colour.
    bool hasAlpha() const {
        return form_.extraSample == EXTRASAMPLE_ASSOCALPHA ||
               form_.extraSample == EXTRASAMPLE_UNASSALPHA;
    }
    std::uint32_t largest() const { return form_.bits == 16 ? 65535u : (1u << form_.bits) - 1; }

    TiffForm form_;
    TiffPage page_;
};

}  // namespace lumivex::testing
