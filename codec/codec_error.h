#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumivex {

// Every failure of reading or writing a picture file. what() is the text the user sees, as is:
//   "Stream read error"                 a file shorter than the bytes it declares (a BMP or
//                                       Netpbm file that ends inside its headers or pixels), or
//                                       one that cannot be read again or has changed between
//                                       its header and its pixels; detail() says where a file
//                                       ends, for the tool
//   "JPEG error #N"                     libjpeg's message code N while decoding or encoding
//   Cannot open file "F". R             F cannot be opened for reading, R the system's reason
//   Cannot create file "F". R           F cannot be created or replaced
//   Cannot write file "F". R            writing F failed on the way (a full disk, say)
//   Cannot write to the output stream. R  writing to an open stream (standard output) failed
//   Out of memory: ...                  the picture is larger than the memory bound allows,
//                                       or a side is longer than kLongestPictureSide
// and a sentence naming the file for the rest (a JPEG file of two colour components, or one that
// asks for more decoding work than its size can justify, see jpeg_work_bound.cpp; a PNG, TIFF or
// Netpbm file that is damaged, cut short or of a form Lumivex does not read).
// file() names the file where one is known; detail() holds libjpeg's own text of a JPEG error
// and, for "Stream read error", what is wrong as a phrase that follows the file's name ("ends
// after 10 of 48 bytes of pixels").
class CodecError : public std::runtime_error {
  public:
    explicit CodecError(const std::string& message, std::string file = {}, std::string detail = {});

    const std::string& file() const { return file_; }
    const std::string& detail() const { return detail_; }

  private:
    std::string file_;
    std::string detail_;
};

// A file that is not a picture its decoder can read: an extension without a decoder, a BMP file
// without "BM" or with a plane count other than 1, a JPEG file whose header libjpeg rejects.
// The loader's caller handles this kind itself, so catch it before CodecError.
class InvalidPicture : public CodecError {
  public:
    using CodecError::CodecError;
};

// The path as messages show it: absolute, so that the user knows which file is meant.
std::string displayPath(const std::string& path);

// The failures every reader and writer shares, with their exact texts.
inline constexpr const char* kStreamReadError = "Stream read error";
CodecError streamReadError(const std::string& path, std::string detail = {});
CodecError cannotOpenError(const std::string& path, int errorNumber);
CodecError cannotOpenError(const std::string& path, const std::string& reason);
CodecError cannotCreateError(const std::string& path, int errorNumber);
CodecError cannotWriteError(const std::string& path, int errorNumber);
CodecError jpegError(const std::string& path, int messageCode, const std::string& libjpegText);
CodecError outOfMemoryError(const std::string& path, std::uint64_t width, std::uint64_t height,
                            std::uint64_t bound);
CodecError pictureTooLargeError(const std::string& path, std::uint64_t width, std::uint64_t height,
                                std::uint64_t longestSide);

}  // namespace lumivex
