#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/byte_reader.h"
#include "codec/input_file.h"
#include "codec/picture_reader.h"

namespace lumivex {

// The Netpbm reader: P1 to P6, the first picture of the file. The constructor reads the header;
// decodeInto reads the raster. See netpbm_reader.cpp for what it accepts and how it fails.
class NetpbmReader final : public PictureReader {
  public:
    // Throws InvalidPicture for a file that is not a Netpbm picture or has a malformed header,
    // the "Stream read error" CodecError for one that ends inside its header or is too short for
    // its raster, and the out-of-memory CodecError for one too large to decode.
    explicit NetpbmReader(InputFile file);

  private:
    // Throws the "Stream read error" CodecError for a raster that ends early and a CodecError
    // naming the file for a sample above the maximum value or a plain sample that is no number.
    void decodePixels(Image& target) override;

    enum class Layout { Bilevel, Gray, Colour };

    struct HeaderSize {
        std::uint32_t width;
        std::uint32_t height;
    };

    HeaderSize readHeader();
    std::uint32_t headerNumber(const char* what);
    void checkRasterFits() const;
    void decodeRaw(Image& target);
    void decodePlain(Image& target);
    std::uint32_t plainSample();
    std::uint8_t scaled(std::uint32_t sample) const;
    [[noreturn]] void invalid(const std::string& reason) const;
    [[noreturn]] void corrupt(const std::string& reason) const;

    ByteReader reader_;
    bool plain_ = false;
    Layout layout_ = Layout::Colour;
    std::uint32_t maxValue_ = 1;
    std::uint64_t rasterOffset_ = 0;
    std::vector<std::uint8_t> scale_;  // the 8-bit value of every sample 0 to maxValue_
};

}  // namespace lumivex
