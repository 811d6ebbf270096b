#pragma once

#include "codec/input_file.h"
#include "codec/picture_decoder.h"

namespace lumivex {

// The TIFF reader over libtiff, in two steps: the constructor reads the first page's header,
// decodeInto its pixels.
class TiffReader final : public PictureDecoder {
  public:
    explicit TiffReader(InputFile file);
    TiffReader(const TiffReader&) = delete;
    TiffReader& operator=(const TiffReader&) = delete;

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
