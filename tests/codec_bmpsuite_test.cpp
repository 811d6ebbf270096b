// The BMP reader over the public BMP suite, checked against Qt's reader as an independent one.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "codec/codec_error.h"
#include "codec/picture.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::pixelAt;
using testing::Rgb;

const std::string kSuite = LUMIVEX_TESTDATA_DIR "/bmpsuite/";

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kSuite + folder)) {
        files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Qt widens a 5- or 6-bit channel by a shift (31 becomes 248); Lumivex replicates the bits
// (31 becomes 255). The 16-bit files with their red, green and blue widths.
const std::map<std::string, Rgb> kSixteenBitChannelBits = {
    {"rgb16.bmp", {5, 5, 5}},
    {"rgb16bfdef.bmp", {5, 5, 5}},
    {"rgb16-565.bmp", {5, 6, 5}},
    {"rgb16-565pal.bmp", {5, 6, 5}},
};

// Qt's shifted value with the bits replicated into the low end, as Lumivex widens.
int replicated(int shifted, int bits) {
    return shifted | shifted >> bits;
}

TEST(BmpSuiteTest, GoodFilesDecodeAsQtDecodesThem) {
    const std::vector<std::string> files = filesIn("g");
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        QImageReader reader(QString::fromStdString(file));
        const QImage expected = reader.read().convertToFormat(QImage::Format_RGB888);
        ASSERT_FALSE(expected.isNull()) << reader.errorString().toStdString();
        const Image image = readImage(file);
        ASSERT_EQ(image.width(), expected.width());
        ASSERT_EQ(image.height(), expected.height());
        const auto sixteenBit =
            kSixteenBitChannelBits.find(std::filesystem::path(file).filename().string());
        int differing = 0;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = expected.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                Rgb want{line[3 * x], line[3 * x + 1], line[3 * x + 2]};
                if (sixteenBit != kSixteenBitChannelBits.end()) {
                    const Rgb bits = sixteenBit->second;
                    want = {replicated(want.red, bits.red), replicated(want.green, bits.green),
                            replicated(want.blue, bits.blue)};
                }
                if (pixelAt(image, x, y) != want && differing++ < 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// Questionable and bad files: a picture or a clean failure, never a crash (the sanitizer build
// catches memory errors and leaks).
TEST(BmpSuiteTest, QuestionableAndBadFilesDecodeOrFailCleanly) {
    for (const char* folder : {"q", "b", "x"}) {
        for (const std::string& file : filesIn(folder)) {
            SCOPED_TRACE(file);
            try {
                const Image image = readImage(file);
                EXPECT_GT(image.width(), 0);
            } catch (const CodecError&) {
            }
        }
    }
}

}  // namespace
}  // namespace lumivex
