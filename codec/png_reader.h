#pragma once

#include "codec/input_file.h"
#include "codec/picture_decoder.h"

namespace lumivex {

// The PNG reader over libspng, in two steps. The constructor reads the header; decodeInto
// decodes every colour type and bit depth, interlaced or not, to blue, green, red.
class PngReader final : public PictureDecoder {
  public:
    explicit PngReader(InputFile file);
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    int width() const override { return width_; }
    int height() const override { return height_; }
    bool coversEveryPixel() const override { return true; }

    void decodeInto(Image& target) override;

  private:
    InputFile file_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace lumivex
