/*
 * Offers the mounted roots and keeps the one held, drive_, in step with the directory list. A
 * user's choice runs through pick, which moves the list, and the list answers through followRoot;
 * a move that starts in the list arrives by followRoot alone. Row numbers index roots_ directly,
 * so each change of roots_ must be followed by fill.
 */
#include "select/drive_combo_box.h"

#include <QDir>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "gui/application.h"
#include "select/directory_list_box.h"

namespace lumivex {

namespace {

QStyle::StandardPixmap iconFor(const QByteArray& fileSystemType) {
    static const QByteArrayList kNetwork = {"nfs",   "nfs4",       "cifs", "smb3",
                                            "smbfs", "fuse.sshfs", "9p",   "afs"};
    static const QByteArrayList kOptical = {"iso9660", "udf"};
    if (kNetwork.contains(fileSystemType)) {
        return QStyle::SP_DriveNetIcon;
    }
    if (kOptical.contains(fileSystemType)) {
        return QStyle::SP_DriveCDIcon;
    }
    // Also the icon for an empty type, which browsableRoots gives a "/" it had to add.
    return QStyle::SP_DriveHDIcon;
}

QString shownName(const MountedRoot& root) {
    return root.volumeName.isEmpty()
               ? root.path
               : root.path + QStringLiteral("  [") + root.volumeName + QLatin1Char(']');
}

}  // namespace

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent), roots_(mountedRoots()) {
    // rootOf searches roots_, which the initializer list has already filled.
    drive_ = rootOf(QDir::currentPath());
    fill();
    // activated is emitted for the user's choices only, even when the entry was already current;
    // pick sorts that case out.
    connect(this, &QComboBox::activated, this,
            [this](int index) { runHandler([this, index] { pick(index); }); });
}

void DriveComboBox::setRoots(std::vector<MountedRoot> roots) {
    readsMounts_ = false;
    roots_ = std::move(roots);
    fill();
}

void DriveComboBox::showPopup() {
    if (readsMounts_) {
        roots_ = mountedRoots();
        fill();
    }
    QComboBox::showPopup();
}

void DriveComboBox::setDirList(DirectoryListBox* dirList) {
    dirList_ = dirList;
    dirList_->setDriveCombo(this);
}

void DriveComboBox::fill() {
    const QSignalBlocker quiet(this);
    clear();
    for (const MountedRoot& root : roots_) {
        addItem(style()->standardIcon(iconFor(root.fileSystemType)), shownName(root));
    }
    // Adding the first item to an empty combo box makes it current, so the held drive has to be
    // looked up again.
    followRoot(drive_);
}

void DriveComboBox::followRoot(const QString& root) {
    drive_ = root;
    const auto held = std::find_if(roots_.begin(), roots_.end(),
                                   [&](const MountedRoot& r) { return r.path == root; });
    const QSignalBlocker quiet(this);
    // A root that is not offered leaves no entry shown, while drive_ still keeps its path.
    setCurrentIndex(held == roots_.end() ? -1 : static_cast<int>(held - roots_.begin()));
}

void DriveComboBox::pick(int index) {
    try {
        if (onClick) {
            onClick();
        }
        // Checked after onClick, because a handler may have replaced the drives through setRoots.
        if (index < 0 || index >= static_cast<int>(roots_.size())) {
            return;
        }
        const QString picked = roots_[static_cast<std::size_t>(index)].path;
        if (picked == drive_) {
            return;
        }
        // Without a directory list this is the whole effect of a pick; with one, followRoot sets
        // it again during the move.
        drive_ = picked;
        if (dirList_ != nullptr) {
            dirList_->setDirectory(picked);
        }
    } catch (...) {
        // The box shows the drive the lists are on, not a pick they could not follow.
        followRoot(dirList_ != nullptr ? rootOf(dirList_->directory()) : drive_);
        throw;
    }
}

}  // namespace lumivex
