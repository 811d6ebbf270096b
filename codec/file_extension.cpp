#include "codec/file_extension.h"

namespace lumivex {

std::string_view fileExtension(std::string_view fileName) {
    const std::size_t separator = fileName.find_last_of("\\:/");
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return {};
    }
    return fileName.substr(dot);
}

std::string lowerCaseExtension(std::string_view fileName) {
    std::string extension(fileExtension(fileName));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

}  // namespace lumivex
