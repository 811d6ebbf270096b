#pragma once

#include <string>

namespace lumivex {

// The read-only rule of this system: an existing file that the user may not write, or that has
// no write permission bit at all, which binds root too. False when the file cannot be examined.
bool isReadOnlyFile(const std::string& path);

}  // namespace lumivex
