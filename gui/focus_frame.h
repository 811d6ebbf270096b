#pragma once

class QWidget;

namespace lumivex {

// Draws the style's focus frame around `view` while it has the keyboard focus, just outside
// it: not one of the view's own pixels changes.
void showFocusFrame(QWidget& view);

}  // namespace lumivex
