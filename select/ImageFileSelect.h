#pragma once

#include <QDialog>
#include <QMargins>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "ui_ImageSelectForm.h"

namespace lumivex {
class FileListBox;
class FramePlacement;
}  // namespace lumivex

// True from the dialog's creation until the end of its first activation.
extern bool FirstActivation;

// The modal dialog in which the user picks the image file to open. Each showing selects a file
// by itself (the first the first time, the next one every later time), and every file selected
// is previewed and at once loaded into SourceBitmap. The dialog keeps its folder, list,
// selection and preview between showings.
class TImageSelectForm : public QDialog, private Ui::ImageSelectForm {
    Q_OBJECT

  public:
    explicit TImageSelectForm(QWidget* parent = nullptr);

    // The file list, which Open and Save As read and set.
    lumivex::FileListBox& fileList() const { return *FileListBox1; }

    // Whether the drive at `root` answers a query of its total size.
    bool IsDriveReady(const QString& root) const;

    // Warns about a read-only file, previews the picture at `path` and makes it SourceBitmap.
    // Returns normally after an invalid picture, which only empties the preview; every other
    // failure leaves it as an exception.
    void LoadPreview(const QString& path);

    // Moves the lists to `folder` and selects the file `name` there (none when it is empty or
    // not in the list), as if it had been chosen at a showing: the next showing offers the file
    // after it. Loads no preview, so SourceBitmap keeps what it holds.
    void PositionOn(const QString& folder, const QString& name);

    // Replaces the end-of-list sound (QApplication::beep) and the drive size query
    // (lumivex::totalBytes), so that tests can count the one and fail the other.
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    void setDriveSizeQuery(std::function<std::optional<std::uint64_t>(const QString&)> query) {
        driveSizeQuery_ = std::move(query);
    }

  public slots:
    void FormCreate();
    void FormActivate();
    void DriveComboBox1Click();
    void DirectoryListBox1Click();
    void DirectoryListBox1Change();
    void FileListBox1Click();

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void scaleToScreen();
    void centreOnScreen(const QMargins& frame);
    // Each showing starts with the focus in the file list and OK as the default button.
    void startKeyboardAnew();
    void showNotice(const QString& text);

    lumivex::FramePlacement* placement_ = nullptr;
    bool activationPending_ = false;
    std::function<void()> beep_;
    std::function<std::optional<std::uint64_t>(const QString&)> driveSizeQuery_;
};

extern TImageSelectForm* ImageSelectForm;
