/*
 * Lists the files of one folder that match the mask and turns the selected row back into a full
 * path. setDirectory reads the folder at once, while setFileMask only stores the patterns, so a
 * new mask shows after the next read. The rows hold bare names, which fileName joins to directory_
 * when asked.
 */
#include "select/file_list_box.h"

#include <QDir>
#include <QSignalBlocker>
#include <algorithm>

#include "gui/application.h"
#include "select/list_entry_delegate.h"
#include "select/name_order.h"

namespace lumivex {

FileListBox::FileListBox(QWidget* parent)
    : QListWidget(parent), delegate_(new ListEntryDelegate(this)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    // Selection changes by the program run inside a QSignalBlocker, so this sees the user's.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        runHandler([this] {
            if (onClick) {
                onClick();
            }
        });
    });
}

void FileListBox::setFileMask(const QString& mask) {
    // "*.bmp;;*.jpg" gives two patterns. An empty mask gives none, which QDir takes as no filter
    // at all.
    patterns_ = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void FileListBox::setItemHeight(int pixels) {
    delegate_->setItemHeight(pixels);
    doItemsLayout();
}

void FileListBox::setDirectory(const QString& directory) {
    directory_ = directory;
    readDirectory();
}

void FileListBox::readDirectory() {
    QStringList names;
    // QDir would take an empty path as the process's current directory, so the list stays empty
    // instead.
    if (!directory_.isEmpty()) {
        // Without QDir::Hidden, System and CaseSensitive: no dot-names, no devices, pipes or
        // broken links, and patterns matched ignoring case.
        names = QDir(directory_).entryList(patterns_, QDir::Files | QDir::NoDotAndDotDot);
    }
    std::sort(names.begin(), names.end(), nameBefore);
    const QSignalBlocker quiet(this);
    clear();
    addItems(names);
    setCurrentRow(-1);
}

int FileListBox::itemIndex() const {
    // Asks for the selection, not the current row, since a row can be current without being
    // selected.
    const QModelIndexList selected = selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileListBox::setItemIndex(int index) {
    const QSignalBlocker quiet(this);
    setCurrentRow(index >= 0 && index < count() ? index : -1);
}

void FileListBox::setTopIndex(int index) {
    // item gives null for any index outside the list, so the scroll position then stays.
    if (QListWidgetItem* entry = item(index)) {
        scrollToItem(entry, QAbstractItemView::PositionAtTop);
    }
}

int FileListBox::topIndex() const {
    // With no entry at that point, as in an empty list, indexAt gives an invalid index, whose row
    // is -1.
    return indexAt(QPoint(0, 0)).row();
}

QString FileListBox::fileName() const {
    const int index = itemIndex();
    if (index < 0) {
        return {};
    }
    const QString separator =
        directory_.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return directory_ + separator + item(index)->text();
}

}  // namespace lumivex
