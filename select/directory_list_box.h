#pragma once

#include <QListWidget>
#include <QString>
#include <functional>
#include <vector>

namespace lumivex {

class DriveComboBox;
class FileListBox;
class ListEntryDelegate;

// The folders around the current one: the root of its drive, each folder on the way down, the
// current folder (the selected entry), then its subfolders by name ignoring case, hidden ones
// (names starting with ".") left out. Each entry is indented by its depth.
class DirectoryListBox : public QListWidget {
    Q_OBJECT

  public:
    explicit DirectoryListBox(QWidget* parent = nullptr);

    void setItemHeight(int pixels);
    // The file list that follows this one's folder.
    void setFileList(FileListBox* fileList) { fileList_ = fileList; }
    // Set by DriveComboBox::setDirList: the drive box that gives the roots and follows moves.
    void setDriveCombo(DriveComboBox* driveCombo) { driveCombo_ = driveCombo; }

    const QString& directory() const { return directory_; }

    // Moves to `path`: makes it the process's current directory, rebuilds the entries around
    // it, has the drive box and the file list follow, then runs onChange. An empty path or the
    // current directory changes nothing. Throws std::runtime_error, the box unchanged, when the
    // folder cannot be entered.
    void setDirectory(const QString& path);

    // Moves to the folder the selected entry stands for.
    void openSelected();

    // The folder that the entry at `row` stands for.
    QString entryPath(int row) const;

    // Run when the user changes the selection with the mouse or the keyboard, never for a
    // change the program makes. A failure that leaves it goes to the error box.
    std::function<void()> onClick;
    // Run last in every move; a failure leaves setDirectory.
    std::function<void()> onChange;

  protected:
    // Opens the selected entry; no second press on whatever entry now lies under the pointer.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Selection follows clicks and keys, not a drag: every change of it enters a folder.
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void rebuild();
    void selectCurrentEntry();
    QString rootOf(const QString& path) const;

    QString directory_;
    std::vector<QString> entryPaths_;
    int currentRow_ = -1;
    FileListBox* fileList_ = nullptr;
    DriveComboBox* driveCombo_ = nullptr;
    ListEntryDelegate* delegate_;
};

}  // namespace lumivex
