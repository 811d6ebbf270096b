#pragma once

#include <cstdint>

#include "codec/input_file.h"
#include "codec/picture_decoder.h"

namespace lumivex {

// What every format's reader shares: its file, the picture's size, its metadata and the checks
// around its own pixel decoding. A reader reads its header in its constructor and admits the
// size there (admitSize); decodeInto checks the target and hands it to the reader's decodePixels.
class PictureReader : public PictureDecoder {
  public:
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;

    int width() const final { return width_; }
    int height() const final { return height_; }
    bool coversEveryPixel() const override { return true; }

    // Throws std::invalid_argument, before anything is written, when `target` is not
    // width() x height(); then decodePixels.
    void decodeInto(Image& target) final;

    PictureMetadata metadata() const override { return metadata_; }

  protected:
    // `name` names the reader in the message of a target of the wrong size.
    PictureReader(InputFile file, const char* name);

    // The picture's size as the header gives it, admitted by checkPictureFitsMemory.
    void admitSize(std::uint64_t width, std::uint64_t height);

    // For a reader that reads its header again to decode: throws the "Stream read error" when the
    // size it finds now is not the admitted one, as the file changed since its header was read.
    void requireAdmittedSize(std::uint64_t width, std::uint64_t height) const;

    // Decodes into `target`, which has the picture's size; see PictureDecoder::decodeInto.
    virtual void decodePixels(Image& target) = 0;

    InputFile file_;
    PictureMetadata metadata_;  // nothing, for a format without a place for it

  private:
    const char* name_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace lumivex
