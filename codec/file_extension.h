#pragma once

#include <string>
#include <string_view>

namespace lumivex {

// The extension of a file name: the part from the last "." after the last separator ("\", ":"
// or "/") to the end, the "." included, as written; empty when there is no such ".".
// "C:\pics\Lena.Jpg" gives ".Jpg", "/a.b/c" gives "", "/home/ann/.bmp" gives ".bmp".
std::string_view fileExtension(std::string_view fileName);

// fileExtension with A-Z lower-cased, or a-z upper-cased (only those), for matching in any
// letter case.
std::string lowerCaseExtension(std::string_view fileName);
std::string upperCaseExtension(std::string_view fileName);

}  // namespace lumivex
