#pragma once

#include <QString>

namespace lumivex {

// The order of the browsing lists: by name ignoring letter case; names that differ only in
// case keep a fixed order among themselves.
inline bool nameBefore(const QString& a, const QString& b) {
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

}  // namespace lumivex
