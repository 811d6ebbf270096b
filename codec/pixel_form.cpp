/*
 * Finds the smallest form that holds a picture without loss and packs its rows into it.
 * pixelFormOf scans the image, and its answer then sizes a row in packedRowBytes and selects the
 * layout packRow writes. packRow does not check the form: given a coloured row as gray or bilevel,
 * it would drop red and blue without an error.
 */
#include "codec/pixel_form.h"

namespace lumivex {

namespace {

// Whether every pixel of the row has red = green = blue, and whether every byte is 0 or 255.
// Branch-free over the row, so that the compiler vectorises it.
struct RowForm {
    bool gray;
    // Judged from green alone, so it means black or white only where gray holds too.
    bool bilevel;
};

RowForm rowForm(const std::uint8_t* bgr, std::size_t width) {
    unsigned differs = 0;
    unsigned between = 0;
    for (std::size_t x = 0; x < width; ++x) {
        const unsigned b = bgr[3 * x];
        const unsigned g = bgr[3 * x + 1];
        const unsigned r = bgr[3 * x + 2];
        differs |= (b ^ g) | (g ^ r);
        // 0 and 255 become 1 and 0; every other level 2 or more.
        between |= static_cast<std::uint8_t>(g + 1) >> 1;
    }
    return {differs == 0, between == 0};
}

}  // namespace

PixelForm pixelFormOf(const Image& image) {
    bool bilevel = true;
    for (int y = 0; y < image.height(); ++y) {
        const RowForm form = rowForm(image.row(y), static_cast<std::size_t>(image.width()));
        if (!form.gray) {
            return PixelForm::Colour;
        }
        // A gray level does not end the scan, as a later row may still hold colour.
        bilevel = bilevel && form.bilevel;
    }
    return bilevel ? PixelForm::Bilevel : PixelForm::Gray;
}

std::size_t packedRowBytes(PixelForm form, std::size_t width) {
    switch (form) {
        case PixelForm::Bilevel:
            // Rounds up to whole bytes: 10 pixels take (10 + 7) / 8 = 2.
            return (width + 7) / 8;
        case PixelForm::Gray:
            return width;
        case PixelForm::Colour:
            break;
    }
    return 3 * width;
}

void packRow(PixelForm form, const std::uint8_t* bgr, std::size_t width, std::uint8_t* out,
             WhiteBit white) {
    switch (form) {
        case PixelForm::Colour:
            for (std::size_t x = 0; x < width; ++x) {
                out[3 * x] = bgr[3 * x + 2];
                out[3 * x + 1] = bgr[3 * x + 1];
                out[3 * x + 2] = bgr[3 * x];
            }
            return;
        case PixelForm::Gray:
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = bgr[3 * x + 1];
            }
            return;
        case PixelForm::Bilevel: {
            // White's top bit is 1; for WhiteBit::Zero the xor turns it into 0 and black into 1.
            const unsigned flip = white == WhiteBit::One ? 0 : 1;
            for (std::size_t at = 0; at < width; at += 8) {
                unsigned byte = 0;
                const std::size_t end = at + 8 < width ? at + 8 : width;
                for (std::size_t x = at; x < end; ++x) {
                    // With 10 pixels, pixel 9 lands in the second byte at bit 7 - (9 - 8) = 6.
                    // Unused low bits stay 0 for either WhiteBit, since only real pixels are
                    // flipped.
                    byte |= ((bgr[3 * x + 1] >> 7) ^ flip) << (7 - (x - at));
                }
                out[at / 8] = static_cast<std::uint8_t>(byte);
            }
            return;
        }
    }
}

}  // namespace lumivex
