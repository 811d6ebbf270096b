#pragma once

#include <QGuiApplication>

namespace lumivex {

// Shows the wait cursor for its lifetime, and restores the cursor also when an exception ends
// that lifetime.
class BusyCursor {
  public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace lumivex
