#include "codec/input_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/bmp_reader.h"
#include "codec/bmp_writer.h"
#include "codec/codec_error.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::readBytes;
using testing::ScratchFolder;
using testing::uniformImage;

// Bytes in memory read as the file would be: the same picture, the same failures, the name
// given in the messages. An empty span may carry no pointer at all.
TEST(InputFileTest, BytesReadAsTheFileWithThem) {
    ScratchFolder folder;
    const Image image = uniformImage(3, 2, {10, 20, 30});
    writeBmp(image, folder.file("picture.bmp"));
    const Bytes bmp = readBytes(folder.file("picture.bmp"));

    BmpReader reader(InputFile::fromBytes(bmp, "/pictures/picture.bmp"));
    Image decoded(reader.width(), reader.height());
    reader.decodeInto(decoded);
    EXPECT_EQ(decoded, image);

    InputFile empty = InputFile::fromBytes(std::span<const std::uint8_t>(), "/pictures/none.bmp");
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(BmpReader(std::move(empty)).width(), 0);

    const Bytes cut(bmp.begin(), bmp.begin() + 20);
    try {
        BmpReader failing(InputFile::fromBytes(cut, "/pictures/cut.bmp"));
        ADD_FAILURE() << "read";
    } catch (const CodecError& error) {
        EXPECT_STREQ(error.what(), "Stream read error");
        EXPECT_EQ(error.file(), "/pictures/cut.bmp");
    }
}

}  // namespace
}  // namespace lumivex
