/*
 * Holds the README's table of formats, the table in the code and the lookups by file name to one
 * another. readmeFormats parses the Markdown rows into DocumentedFormat values, and the first test
 * builds the same values from pictureFormatTable() and compares the two lists. The other tests
 * check the table's own naming rule and which names can be read or saved.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "codec/picture_formats.h"
#include "codec/save_format.h"

namespace lumivex {
namespace {

struct DocumentedFormat {
    std::string title;
    std::vector<std::string> read;
    std::vector<std::string> written;
    std::string name;
    // Vectors compare element by element, so the order of the extensions counts as well as their
    // presence.
    friend bool operator==(const DocumentedFormat&, const DocumentedFormat&) = default;
};

// GoogleTest prints values through this operator, so a mismatch shows as readable rows.
std::ostream& operator<<(std::ostream& out, const DocumentedFormat& format) {
    out << format.title << " |";
    for (const std::string& extension : format.read) {
        out << " " << extension;
    }
    out << " |";
    for (const std::string& extension : format.written) {
        out << " " << extension;
    }
    return out << " | " << format.name;
}

// The `quoted` words of a cell, up to `end` when it is given.
std::vector<std::string> quotedWords(const std::string& cell, char end = '\0') {
    std::vector<std::string> words;
    // With ':' as the end, "`.bmp`: also `x`" yields .bmp alone; a cell without the end character
    // is kept whole.
    const std::string text = end == '\0' ? cell : cell.substr(0, cell.find(end));
    for (std::size_t open = text.find('`'); open != std::string::npos;) {
        const std::size_t close = text.find('`', open + 1);
        words.push_back(text.substr(open + 1, close - open - 1));
        // The search goes on after the closing quote, which would otherwise count as the next
        // opening one.
        open = text.find('`', close + 1);
    }
    return words;
}

std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    // Dropping the leading bar avoids an empty first cell, so "| BMP | `.bmp` |" gives two cells.
    // Spaces after the text remain.
    std::istringstream in(row.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        cells.push_back(cell.substr(cell.find_first_not_of(' ')));
    }
    return cells;
}

// The rows of the README's table of formats.
std::vector<DocumentedFormat> readmeFormats() {
    std::ifstream readme(LUMIVEX_SOURCE_DIR "/README.md");
    std::vector<DocumentedFormat> formats;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("| format | read | written |")) {
            inTable = true;
            std::getline(readme, line);  // the rule under the heading
            continue;
        }
        // Lines before the heading pass by; the first line after it without a leading bar ends the
        // table.
        if (inTable && !line.starts_with("|")) {
            break;
        }
        if (inTable) {
            const std::vector<std::string> cells = cellsOf(line);
            const std::vector<std::string> name = quotedWords(cells.at(3));
            // The title is the cell's first word. at() throws on a row with too few columns, which
            // fails the test.
            formats.push_back({cells.at(0).substr(0, cells.at(0).find(' ')),
                               quotedWords(cells.at(1)), quotedWords(cells.at(2), ':'),
                               name.empty() ? "" : name.front()});
        }
    }
    return formats;
}

TEST(FormatTableTest, TheReadmeListsEveryFormatWithTheTablesNamesAndExtensions) {
    std::vector<DocumentedFormat> inCode;
    for (const PictureFormatEntry& entry : pictureFormatTable()) {
        inCode.push_back({std::string(entry.title),
                          {entry.readExtensions.begin(), entry.readExtensions.end()},
                          {entry.writeExtensions.begin(), entry.writeExtensions.end()},
                          std::string(entry.name)});
    }
    // Rows must match in order too. A README that cannot be opened gives an empty list, not an
    // error of its own.
    EXPECT_EQ(readmeFormats(), inCode);
}

TEST(FormatTableTest, EachFormatIsNamedForItsFirstWrittenExtension) {
    for (const PictureFormatEntry& entry : pictureFormatTable()) {
        SCOPED_TRACE(entry.title);
        ASSERT_FALSE(entry.writeExtensions.empty());
        // substr(1) drops the dot, so ".bmp" has to go with the name "bmp".
        EXPECT_EQ(entry.writeExtensions.front().substr(1), entry.name);
        // Comparing addresses requires formatEntry to return the table's own element, not an equal
        // copy.
        EXPECT_EQ(&formatEntry(entry.format), &entry);
    }
}

TEST(FormatTableTest, TheWindowReadsAndSavesWhatTheTableAllowsIt) {
    struct Case {
        const char* name;
        std::optional<PictureFormat> dialog;
        std::optional<PictureFormat> handed;
    };
    // PNG, TIFF and Netpbm names are read only as handed files, GIF in neither way; "a.BMP" shows
    // that capitals are accepted.
    const Case cases[] = {
        {"a.BMP", PictureFormat::Bmp, PictureFormat::Bmp},
        {"a.jpeg", PictureFormat::Jpeg, PictureFormat::Jpeg},
        {"a.png", std::nullopt, PictureFormat::Png},
        {"a.tiff", std::nullopt, PictureFormat::Tiff},
        {"a.pbm", std::nullopt, PictureFormat::Netpbm},
        {"a.gif", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readFormatForName(c.name, PictureReading::Dialog), c.dialog);
        EXPECT_EQ(readFormatForName(c.name, PictureReading::HandedFile), c.handed);
    }
    // The dialog reads JPEG and BMP names, yet ".JPEG" and ".bmp" give no save format here: being
    // readable is not enough.
    for (const char* extension : {".PNG", ".TIF", ".PPM", ".JPEG", ".bmp"}) {
        EXPECT_EQ(saveFormatForExtension(extension), std::nullopt) << extension;
    }
}

}  // namespace
}  // namespace lumivex
