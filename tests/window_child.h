#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace lumivex::testing {

// The control of `window` with the designed name `name`; the test stops when there is none.
template <typename T = QWidget>
T* childOf(const QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("the window has no %s", name);
    }
    return found;
}

}  // namespace lumivex::testing
