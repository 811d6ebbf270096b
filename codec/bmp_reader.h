#pragma once

#include <array>
#include <cstdint>

#include "codec/byte_reader.h"
#include "codec/input_file.h"
#include "codec/picture_reader.h"

namespace lumivex {

// The Windows and OS/2 BMP reader. The constructor reads the headers and the colour table;
// decodeInto reads the pixel data. See bmp_reader.cpp for what it accepts and how it treats
// damaged files.
class BmpReader final : public PictureReader {
  public:
    // Throws InvalidPicture for a file that is not a BMP picture it can read, the
    // "Stream read error" CodecError for one that ends inside its headers, colour table or
    // uncompressed pixel data, and the out-of-memory CodecError for one too large to decode.
    explicit BmpReader(InputFile file);

    bool coversEveryPixel() const override { return !isRunLength(); }

    // How one bit-field channel widens to 8 bits.
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;     // to the mask's lowest bit
        int dropBits = 0;  // low bits dropped from a channel wider than 8 bits
        std::array<std::uint8_t, 256> widened{};  // 8-bit value of each (narrowed) channel value
    };

  private:
    void decodePixels(Image& target) override;

    enum class Encoding { Indexed, Bgr24, BitFields16, BitFields32, Rle8, Rle4 };
    using Bgr = std::array<std::uint8_t, 3>;

    struct InfoHeader;

    bool isRunLength() const { return encoding_ == Encoding::Rle8 || encoding_ == Encoding::Rle4; }
    std::uint64_t rowBits() const {
        return static_cast<std::uint64_t>(width()) * static_cast<std::uint64_t>(bitsPerPixel_);
    }
    // The steps of reading the headers, in the file's order; each throws for its own faults.
    void readHeaders();
    std::uint32_t readFileHeader();  // the pixel data's offset
    InfoHeader readInfoHeader();
    std::uint64_t readEncoding(const InfoHeader& header);  // the bytes of masks after the header
    std::uint64_t readPalette(const InfoHeader& header, std::uint64_t tableStart,
                              std::uint32_t dataOffset);  // where the colour table ends
    void checkDataFits() const;
    void decodeRows(Image& target);
    void decodeRunLength(Image& target);
    void convertRow(const std::uint8_t* in, std::uint8_t* out) const;
    [[noreturn]] void invalid(const std::string& reason) const;

    ByteReader reader_;
    bool topDown_ = false;
    int bitsPerPixel_ = 0;
    Encoding encoding_ = Encoding::Indexed;
    std::uint64_t pixelOffset_ = 0;
    std::uint64_t rowStride_ = 0;        // bytes of one stored row, padding included
    std::array<Bgr, 256> palette_{};     // entries past the file's colour table stay black
    std::array<Channel, 3> channels_{};  // blue, green, red
};

}  // namespace lumivex
