/*
 * Shows a text in an information box, running a nested event loop until the user dismisses it.
 */
#include "gui/notice_box.h"

#include <QApplication>
#include <QMessageBox>

namespace lumivex {

void showNotice(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace lumivex
