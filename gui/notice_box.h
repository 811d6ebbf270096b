#pragma once

#include <QString>

class QWidget;

namespace lumivex {

// The program's own notices: the text in a modal box with an OK button, over `parent`. Returns
// when the user has dismissed it.
void showNotice(QWidget* parent, const QString& text);

}  // namespace lumivex
