/*
 * Shows a folder as a list of its ancestors, itself and its subfolders, and moves through the tree
 * as entries are double-clicked. Each move goes through setDirectory, which enters the folder
 * before it changes any member, then rebuilds the rows and tells the drive box, the file list and
 * onChange in that order. rebuild keeps entryPaths_ parallel to the rows, so a row number is
 * enough to find the folder to open.
 */
#include "select/directory_list_box.h"

#include <dirent.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "gui/application.h"
#include "select/drive_combo_box.h"
#include "select/file_list_box.h"
#include "select/list_entry_delegate.h"
#include "select/name_order.h"

namespace lumivex {

namespace {

constexpr int kIndentPixels = 10;

[[noreturn]] void failToEnter(const QString& path, int errorNumber) {
    throw std::runtime_error("Cannot open folder \"" + path.toStdString() + "\". " +
                             std::strerror(errorNumber));
}

// Checks that the folder can be listed, then makes it the current directory.
void enter(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // chdir needs only search permission, so it would accept a folder whose entries cannot be
    // read. opendir rejects that one while the old directory is still current.
    DIR* folder = opendir(name.constData());
    if (folder == nullptr) {
        // errno is passed by value here, before building the message can change it.
        failToEnter(path, errno);
    }
    closedir(folder);
    if (chdir(name.constData()) != 0) {
        failToEnter(path, errno);
    }
}

// The root already ends with a slash: "/" and "usr" give "/usr", "/usr" and "lib" give "/usr/lib".
QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QListWidget(parent), delegate_(new ListEntryDelegate(this)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    delegate_->setIndent(kIndentPixels);
    setItemDelegate(delegate_);
    // Selection changes by the program run inside a QSignalBlocker, so this sees the user's.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        runHandler([this] {
            if (onClick) {
                onClick();
            }
        });
    });
}

void DirectoryListBox::setItemHeight(int pixels) {
    delegate_->setItemHeight(pixels);
    doItemsLayout();
}

// Falls back to "/" without a drive box or when none of its roots holds the path, so rebuild has a
// first entry to start from.
QString DirectoryListBox::rootOf(const QString& path) const {
    const QString root = driveCombo_ != nullptr ? driveCombo_->rootOf(path) : QString();
    return root.isEmpty() ? QStringLiteral("/") : root;
}

void DirectoryListBox::setDirectory(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    // One spelling for each folder, "/usr/../etc/" becoming "/etc": the comparison below and the
    // cut at root.size() in rebuild rely on it.
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    if (target == directory_) {
        return;
    }
    enter(target);
    directory_ = target;
    rebuild();
    if (driveCombo_ != nullptr) {
        // followRoot does not call back into this list, so the two boxes cannot drive each other
        // in a loop.
        driveCombo_->followRoot(rootOf(directory_));
    }
    if (fileList_ != nullptr) {
        fileList_->setDirectory(directory_);
    }
    if (onChange) {
        onChange();
    }
}

void DirectoryListBox::openSelected() {
    const QModelIndexList selected = selectedIndexes();
    if (selected.isEmpty()) {
        return;
    }
    try {
        setDirectory(entryPath(selected.first().row()));
    } catch (...) {
        // The entry that was opened is still selected, so the selection goes back to the folder
        // the rows are built around.
        selectCurrentEntry();
        throw;
    }
}

// A row outside the list gives an empty path, which setDirectory ignores.
QString DirectoryListBox::entryPath(int row) const {
    return row >= 0 && row < static_cast<int>(entryPaths_.size()) ? entryPaths_[row] : QString();
}

void DirectoryListBox::rebuild() {
    const QString root = rootOf(directory_);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    const QSignalBlocker quiet(this);
    clear();
    entryPaths_.clear();
    const auto add = [this](const QIcon& icon, const QString& text, const QString& path,
                            int depth) {
        auto* entry = new QListWidgetItem(icon, text, this);
        entry->setData(ListEntryDelegate::kDepthRole, depth);
        entryPaths_.push_back(path);
    };

    add(open, root, root, 0);
    QString folder = root;
    int depth = 0;
    // With root "/mnt/usb" and directory "/mnt/usb/a/b", mid leaves "/a/b" and the empty part
    // before its first slash is skipped. The loop adds "/mnt/usb/a" at depth 1 and "/mnt/usb/a/b"
    // at depth 2; at the root itself it adds nothing.
    for (const QString& name :
         directory_.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder = joined(folder, name);
        add(open, name, folder, ++depth);
    }
    // Taken before the subfolders are appended, while the current folder is still the last row.
    currentRow_ = count() - 1;

    QStringList subfolders = QDir(directory_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(subfolders.begin(), subfolders.end(), nameBefore);
    for (const QString& name : subfolders) {
        add(closed, name, joined(directory_, name), depth + 1);
    }
    setCurrentRow(currentRow_);
}

void DirectoryListBox::selectCurrentEntry() {
    const QSignalBlocker quiet(this);
    setCurrentRow(currentRow_);
}

void DirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // openSelected throws for a folder it cannot enter, and Qt does not support exceptions passing
    // through its event loop.
    runHandler([this] { openSelected(); });
}

void DirectoryListBox::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

}  // namespace lumivex
