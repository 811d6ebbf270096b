/*
 * Saves files under various names and loads them, to pin that the extension selects the decoder
 * and that the exception tells what went wrong. Content that does not fit its name, or a name with
 * no known extension, gives InvalidPicture. A file that cannot be opened gives a CodecError of
 * another kind, with the path and the system's reason in its text.
 */
#include "codec/picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codec/bmp_writer.h"
#include "codec/codec_error.h"
#include "codec/jpeg_writer.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::readBytes;
using testing::ScratchFolder;
using testing::uniformImage;
using testing::writeBytes;

TEST(PictureTest, TheExtensionChoosesTheDecoderAndWrongContentIsAnInvalidPicture) {
    ScratchFolder folder;
    const Image image = uniformImage(5, 3, {10, 200, 30});
    writeBmp(image, folder.file("source.bmp"));
    writeJpeg(image, folder.file("source.jpg"));
    const Bytes bmp = readBytes(folder.file("source.bmp"));
    const Bytes jpeg = readBytes(folder.file("source.jpg"));
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 3, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        const Bytes& content;
        bool loads;
    };
    const Case cases[] = {
        {"a.Bmp", bmp, true},  {"a.JPG", jpeg, true},  {"a.jpeg", jpeg, true},
        {"a.gif", gif, false}, {"b.bmp", jpeg, false}, {"b.jpg", bmp, false},
        {"a.png", bmp, false}, {"bmp", bmp, false},    {"a.bmp.gif", bmp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        writeBytes(path, c.content);
        if (c.loads) {
            // JPEG does not keep exact pixels, so the sides are what all the good cases can be
            // compared by.
            const Image loaded = readImage(path);
            EXPECT_EQ(loaded.width(), 5);
            EXPECT_EQ(loaded.height(), 3);
        } else {
            EXPECT_THROW(loadPicture(path), InvalidPicture);
        }
    }
}

TEST(PictureTest, FilesThatCannotBeOpenedNameTheFileAndTheReason) {
    ScratchFolder folder;
    // A folder with a picture's extension gets past the choice by name, so the failure comes from
    // opening it.
    std::filesystem::create_directory(folder.file("folder.bmp"));
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{folder.file("missing.jpg"), "No such file or directory"},
                          Case{folder.file("folder.bmp"), "Is a directory"}}) {
        // Handlers are tried in order, so InvalidPicture stands before the more general
        // CodecError, which could otherwise take it and hide the wrong kind.
        try {
            loadPicture(c.path);
            ADD_FAILURE() << "loaded " << c.path;
        } catch (const InvalidPicture& error) {
            ADD_FAILURE() << "invalid picture: " << error.what();
        } catch (const CodecError& error) {
            EXPECT_EQ(error.what(), "Cannot open file \"" + c.path + "\". " + c.reason);
        }
    }
}

}  // namespace
}  // namespace lumivex
