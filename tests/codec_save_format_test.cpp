/*
 * Runs a table of file names through saveExtension, then passes the result to
 * saveFormatForExtension, and compares both answers with the expected ones.
 */
#include "codec/save_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumivex {
namespace {

TEST(SaveFormatTest, ExtensionIsFromTheLastDotAfterTheLastSeparatorUpperCased) {
    struct Case {
        const char* name;
        const char* extension;
        std::optional<SaveFormat> format;
    };
    // A backslash separates folders as a slash does, so "C:\\dir.x\\name" has no extension: its
    // only dot stands before the last separator. A name that ends in a dot gives "." rather than
    // an empty text.
    const Case cases[] = {
        {"/home/ann/lena.jpg", ".JPG", SaveFormat::Jpeg},
        {"/home/ann/lena.Jpg", ".JPG", SaveFormat::Jpeg},
        {"/home/ann/lena.JPG", ".JPG", SaveFormat::Jpeg},
        {"/home/ann/lena.bMp", ".BMP", SaveFormat::Bmp},
        {"lena.jpeg", ".JPEG", std::nullopt},
        {"lena.png", ".PNG", std::nullopt},
        {"lena.bm", ".BM", std::nullopt},
        {"lena.bmp.txt", ".TXT", std::nullopt},
        {"/home/ann/lena", "", std::nullopt},
        {"/home/ann.x/lena", "", std::nullopt},
        {"C:\\dir.x\\name", "", std::nullopt},
        {"/a.b/c", "", std::nullopt},
        {"C:lena.bmp", ".BMP", SaveFormat::Bmp},
        {"C:.x", ".X", std::nullopt},
        {"/home/ann/lena.", ".", std::nullopt},
        {"/home/ann/.bmp", ".BMP", SaveFormat::Bmp},
        {"lena.j\xC3\xA9g", ".J\xC3\xA9G", std::nullopt},  // only a to z change case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(saveExtension(c.name), c.extension);
        // The lookup gets the upper-cased extension, so "lena.bMp" reaches Bmp by way of ".BMP".
        EXPECT_EQ(saveFormatForExtension(saveExtension(c.name)), c.format);
    }
}

}  // namespace
}  // namespace lumivex
