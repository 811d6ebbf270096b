// Every file in tests/data/regressions once made a reader crash, hang, leak or run out of
// memory (most were found by the fuzz targets; the name says what each caught). Each loads
// through the reading path of its format, as the command-line tool reads it, and gives a picture or
// a clean CodecError; the sanitizer build checks that nothing goes wrong on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/codec_error.h"
#include "codec/picture_formats.h"

namespace lumivex {
namespace {

const std::filesystem::path kRegressions =
    std::filesystem::path(LUMIVEX_SOURCE_DIR) / "tests" / "data" / "regressions";

std::vector<std::string> regressionFiles() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kRegressions, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class RegressionTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RegressionTest, LoadsOrFailsCleanly) {
    const std::string path = (kRegressions / GetParam()).string();
    try {
        Picture picture = openPicture(path);
        Image image(picture.width(), picture.height());
        picture.decodeInto(image);
    } catch (const CodecError&) {
        // a clean failure
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RegressionTest, ::testing::ValuesIn(regressionFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) {
                                     return !std::isalnum(static_cast<unsigned char>(c));
                                 },
                                 '_');
                             return name;
                         });

TEST(RegressionFilesTest, TheFolderIsThere) {
    EXPECT_FALSE(regressionFiles().empty()) << "no files in " << kRegressions;
}

}  // namespace
}  // namespace lumivex
