/*
 * Finds the extension as a view into the given name, which must outlive it, and makes copies in
 * one letter case for matching.
 */
#include "codec/file_extension.h"

namespace lumivex {

std::string_view fileExtension(std::string_view fileName) {
    const std::size_t separator = fileName.find_last_of("\\:/");
    const std::size_t dot = fileName.rfind('.');
    // A dot before the last separator belongs to a folder's name.
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return {};
    }
    return fileName.substr(dot);
}

namespace {

std::string withCaseChanged(std::string_view fileName, char first, char last, char target) {
    std::string extension(fileExtension(fileName));
    for (char& c : extension) {
        if (c >= first && c <= last) {
            // Shifts within ASCII: 'J' - 'A' + 'a' is 'j'. Other characters stay as they are,
            // whatever the locale.
            c = static_cast<char>(c - first + target);
        }
    }
    return extension;
}

}  // namespace

std::string lowerCaseExtension(std::string_view fileName) {
    return withCaseChanged(fileName, 'A', 'Z', 'a');
}

std::string upperCaseExtension(std::string_view fileName) {
    return withCaseChanged(fileName, 'a', 'z', 'A');
}

}  // namespace lumivex
