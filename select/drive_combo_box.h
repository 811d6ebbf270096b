#pragma once

#include <QComboBox>
#include <QString>
#include <functional>
#include <vector>

#include "select/mounted_roots.h"

namespace lumivex {

class DirectoryListBox;

// The drives of this system: its mounted roots (mountedRoots), "/" first, each shown with its
// path and volume name. It holds one drive, the root of the directory list's folder.
//
// When the user picks an entry it runs onClick while it still holds the drive held before, then
// takes the picked root and moves the directory list to it. Picking the drive it holds moves
// nothing. When the directory list moves to another root by itself, the box takes that root
// without running onClick.
class DriveComboBox : public QComboBox {
    Q_OBJECT

  public:
    explicit DriveComboBox(QWidget* parent = nullptr);

    // Replaces the drives offered, for good: the box no longer reads the system's mounts. The
    // drive held stays if it is among them.
    void setRoots(std::vector<MountedRoot> roots);
    const std::vector<MountedRoot>& roots() const { return roots_; }

    // The root path of the drive held.
    const QString& drive() const { return drive_; }
    // The root among the drives that holds `path`.
    QString rootOf(const QString& path) const { return rootHolding(path, roots_); }

    void setDirList(DirectoryListBox* dirList);
    // Takes `root` as the drive held, without running onClick.
    void followRoot(const QString& root);

    // Run when the user picks an entry, before the box takes it. A failure that leaves it
    // cancels the pick and goes to the error box.
    std::function<void()> onClick;

  protected:
    // Reads the mounts again, so that a drive mounted since shows up.
    void showPopup() override;

  private:
    void pick(int index);
    void fill();

    std::vector<MountedRoot> roots_;
    bool readsMounts_ = true;
    QString drive_;
    DirectoryListBox* dirList_ = nullptr;
};

}  // namespace lumivex
