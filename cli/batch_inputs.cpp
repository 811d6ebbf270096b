/*
 * Turns the names a batch was given into a flat list of inputs, and reads such names from a list
 * file. listInputs passes a plain name through untouched and, in a recursive walk, replaces a
 * folder by the pictures below it. A folder that fails becomes an entry with its failure text, so
 * one bad folder does not end the batch, while an unreadable list throws, since its names would be
 * incomplete.
 */
#include "cli/batch_inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/picture_files.h"
#include "codec/codec_error.h"
#include "codec/picture_formats.h"

namespace lumivex::cli {

namespace fs = std::filesystem;

namespace {

// Tested on the entries of a walk only, so a folder the user names is walked even when its own
// name starts with a dot.
bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

BatchInput unreadableFolder(const fs::path& folder, const std::error_code& error) {
    std::string failure = "\"";
    failure += displayPath(folder.string());
    failure += "\": cannot read the folder. ";
    failure += error.message();
    return {folder.string(), {}, std::move(failure)};
}

// The pictures below `folder`, one folder at a time, so that a folder that cannot be read is one
// failed input and its siblings are still walked. A link to a folder is listed but not entered.
void walkBelow(const fs::path& root, const fs::path& folder, InputWalk walk,
               std::vector<BatchInput>& found) {
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    std::vector<fs::path> subfolders;
    // A failed increment also ends the loop; the pictures found before it stay in the list beside
    // the folder's failure.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const fs::path& path = entry->path();
        if (!walk.hidden && isHidden(path)) {
            continue;
        }
        // Kept apart from `error`, so that one entry whose status cannot be read does not end the
        // walk of its folder.
        std::error_code statusError;
        if (entry->is_directory(statusError)) {
            // is_directory follows links, so a link to a folder gets this far and is then dropped,
            // whatever its extension.
            if (!entry->is_symlink(statusError)) {
                subfolders.push_back(path);
            }
        } else if (readFormatForName(path.filename().string())) {
            // Below root "photos", the folder "photos/2024/may" gives "2024/may"; the root itself
            // gives ".", which is stored as empty.
            const fs::path subfolder = folder.lexically_relative(root);
            found.push_back(
                {path.string(), subfolder == "." ? std::string() : subfolder.string(), {}});
        }
    }
    if (error) {
        found.push_back(unreadableFolder(folder, error));
    }
    for (const fs::path& subfolder : subfolders) {
        walkBelow(root, subfolder, walk, found);
    }
}

void walkFolder(const std::string& root, InputWalk walk, std::vector<BatchInput>& inputs) {
    std::vector<BatchInput> found;
    walkBelow(fs::path(root), fs::path(root), walk, found);
    // Directory order is arbitrary. Only this folder's finds are sorted, so they keep the folder's
    // place among the names given.
    std::sort(found.begin(), found.end(),
              [](const BatchInput& a, const BatchInput& b) { return a.path < b.path; });
    inputs.insert(inputs.end(), found.begin(), found.end());
}

}  // namespace

std::vector<BatchInput> listInputs(std::vector<std::string> names, InputWalk walk) {
    std::vector<BatchInput> inputs;
    inputs.reserve(names.size());
    for (std::string& name : names) {
        std::error_code error;
        // A missing name, or a folder without -r, counts as a plain input here and fails later,
        // when it is read.
        if (walk.recursive && fs::is_directory(name, error)) {
            walkFolder(name, walk, inputs);
        } else {
            inputs.push_back({std::move(name), {}, {}});
        }
        std::string().swap(name);  // a long list is held once, not twice
    }
    return inputs;
}

std::vector<std::string> readNameList(const std::string& path, bool nulSeparated) {
    const bool standardInput = path == kStandardStream;
    const std::string shown = standardInput ? std::string("standard input") : displayPath(path);
    // Standard input gets a closer that does nothing, because this function did not open it.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        standardInput ? stdin : std::fopen(path.c_str(), "rb"),
        standardInput ? +[](std::FILE*) { return 0; } : &std::fclose);
    if (!file) {
        throw cannotOpenError(path, errno);
    }
    const int separator = nulSeparated ? '\0' : '\n';
    std::vector<std::string> names;
    std::string name;
    // An int, so that EOF stays distinct from the byte 0xFF.
    for (int c = std::fgetc(file.get());; c = std::fgetc(file.get())) {
        if (c == EOF || c == separator) {
            // A list with Windows line ends gives "a.png" for "a.png\r\n"; between NUL bytes a
            // carriage return belongs to the name.
            if (!nulSeparated && !name.empty() && name.back() == '\r') {
                name.pop_back();
            }
            if (!name.empty()) {
                names.push_back(std::move(name));
            }
            name.clear();
            if (c == EOF) {
                break;
            }
        } else {
            name.push_back(static_cast<char>(c));
        }
    }
    // fgetc returns EOF for a failed read too. Without this check a list cut short would pass for
    // a whole one.
    if (std::ferror(file.get())) {
        throw CodecError("Cannot read the list of names \"" + shown + "\"", shown);
    }
    return names;
}

}  // namespace lumivex::cli
