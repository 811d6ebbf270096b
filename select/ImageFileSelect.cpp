#include "select/ImageFileSelect.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/VistrelMainUnit.h"
#include "codec/codec_error.h"
#include "codec/file_access.h"
#include "codec/picture.h"
#include "codec/picture_allocation.h"
#include "gui/application.h"
#include "gui/busy_cursor.h"
#include "gui/designed_layout.h"
#include "gui/frame_placement.h"
#include "gui/notice_box.h"
#include "select/directory_list_box.h"
#include "select/drive_combo_box.h"
#include "select/file_list_box.h"
#include "select/mounted_roots.h"
#include "select/picture_box.h"
#include "select/preview_fit.h"
#include "select/preview_scaling.h"

bool FirstActivation = false;

TImageSelectForm* ImageSelectForm = nullptr;

using lumivex::Image;

namespace {

const QString kDriveNotReady = QStringLiteral("驱动设备没准备好");

// The main window's buffers, which every preview is loaded into: they exist from the main
// window's creation to its destruction, so the dialog is created after it.
lumivex::Workbench& mainWindowBuffers() {
    if (lumivex::workbench == nullptr) {
        throw std::logic_error(
            "The main window's image buffers do not exist: the selection dialog needs them");
    }
    return *lumivex::workbench;
}

}  // namespace

TImageSelectForm::TImageSelectForm(QWidget* parent)
    : QDialog(parent), beep_(&QApplication::beep), driveSizeQuery_(&lumivex::totalBytes) {
    mainWindowBuffers();  // fails here, not at the first preview, when created too early
    setupUi(this);
    // A fixed dialog frame with a caption and no title-bar buttons: OK and Cancel close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    scaleToScreen();
    placement_ = new lumivex::FramePlacement(
        *this, [this](const QMargins& frame) { centreOnScreen(frame); });
    // The lists are drawn on the button face.
    for (QListWidget* list :
         {static_cast<QListWidget*>(DirectoryListBox1), static_cast<QListWidget*>(FileListBox1)}) {
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        list->setPalette(palette);
    }

    DriveComboBox1->setDirList(DirectoryListBox1);
    DirectoryListBox1->setFileList(FileListBox1);
    lumivex::runHandler([this] { DirectoryListBox1->setDirectory(QDir::currentPath()); });

    // The controls run their events from their own code and catch failures only where Qt calls
    // them, so that a failure in DirectoryListBox1Change also ends the handler that moved the
    // lists, as a failure inside any handler ends it.
    DriveComboBox1->onClick = [this] { DriveComboBox1Click(); };
    DirectoryListBox1->onClick = [this] { DirectoryListBox1Click(); };
    DirectoryListBox1->onChange = [this] { DirectoryListBox1Change(); };
    FileListBox1->onClick = [this] { FileListBox1Click(); };
    // The first click of a double click has selected and previewed the file already.
    connect(FileListBox1, &QListWidget::itemDoubleClicked, BitBtn1, &QPushButton::click);
    FormCreate();
}

void TImageSelectForm::scaleToScreen() {
    const qreal scale = lumivex::designScale(*screen());
    const QSize designSize = size();
    lumivex::scaleDesignedArea(*this, scale);
    lumivex::scaleDesignedArea(*Panel1, scale);
    setFixedSize(lumivex::scaled(designSize, scale));
    Panel1->setLineWidth(std::max(1, qRound(Panel1->lineWidth() * scale)));
    const auto itemHeight = [scale](const QWidget* list) {
        return std::max(1, qRound(list->property("designItemHeight").toInt() * scale));
    };
    DirectoryListBox1->setItemHeight(itemHeight(DirectoryListBox1));
    FileListBox1->setItemHeight(itemHeight(FileListBox1));
}

void TImageSelectForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        placement_->placeNow();
        startKeyboardAnew();
        activationPending_ = true;
    }
}

// Runs before Qt hands the dialog's focus widget a focus-in for the new showing: left on the
// button that closed the dialog, that focus-in would make it the default (autoDefault) with no
// focus-out ever to give the default back, and Enter in the lists would press it.
void TImageSelectForm::startKeyboardAnew() {
    FileListBox1->setFocus();
    BitBtn1->setDefault(true);
}

void TImageSelectForm::centreOnScreen(const QMargins& frame) {
    QRect outer = QRect(QPoint(0, 0), size()) + frame;
    outer.moveCenter(screen()->availableGeometry().center());
    setGeometry(outer - frame);
}

// FormActivate runs once a showing, at the first activation after the dialog is shown: the
// window is activated again whenever a message box over it closes.
bool TImageSelectForm::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && activationPending_) {
        activationPending_ = false;
        lumivex::runHandler([this] { FormActivate(); });
    }
    return handled;
}

void TImageSelectForm::showNotice(const QString& text) {
    lumivex::showNotice(this, text);
}

// Nothing on this system asks the user about a drive: statvfs either answers or fails.
bool TImageSelectForm::IsDriveReady(const QString& root) const {
    return driveSizeQuery_(root).has_value();
}

void TImageSelectForm::FormCreate() {
    FirstActivation = true;
}

void TImageSelectForm::FormActivate() {
    Image1->show();
    if (FirstActivation) {
        if (!ImageDirectory.isEmpty() && QFileInfo(ImageDirectory).isDir()) {
            DirectoryListBox1->setDirectory(ImageDirectory);
        }
    } else {
        const int index = FileListBox1->itemIndex();
        if (index < FileListBox1->count() - 1) {
            FileListBox1->setItemIndex(index + 1);
        } else {
            beep_();
        }
    }
    // A first showing leaves the only file of a one-file list unselected; the next showing
    // selects it (-1 + 1).
    if (FirstActivation && FileListBox1->count() >= 2) {
        FileListBox1->setItemIndex(0);
    }
    if (FileListBox1->count() >= 2) {
        FileListBox1->setTopIndex(FileListBox1->itemIndex() - 1);
    }
    FileListBox1Click();
    FileListBox1->setFocus();
    FirstActivation = false;
}

void TImageSelectForm::DriveComboBox1Click() {
    if (!IsDriveReady(DriveComboBox1->drive())) {
        showNotice(kDriveNotReady);
    }
}

void TImageSelectForm::DirectoryListBox1Click() {
    DirectoryListBox1->openSelected();
}

void TImageSelectForm::DirectoryListBox1Change() {
    if (!IsDriveReady(DriveComboBox1->drive())) {
        showNotice(kDriveNotReady);
        return;
    }
    FileListBox1->setItemIndex(0);
    FileListBox1Click();
    FileListBox1->setFocus();
}

void TImageSelectForm::FileListBox1Click() {
    if (FileListBox1->count() == 0) {
        return;
    }
    const QString path = FileListBox1->fileName();
    if (path.isEmpty()) {
        return;
    }
    LoadPreview(path);
    const Image& source = mainWindowBuffers().SourceBitmap;
    ImageSizeLabel->setText(
        QStringLiteral("图像尺寸%1*%2").arg(source.width()).arg(source.height()));
    ImageSizeLabel->adjustSize();
}

void TImageSelectForm::PositionOn(const QString& folder, const QString& name) {
    // Entering a folder selects its first file and previews it: not this time.
    const std::function<void()> change = std::exchange(DirectoryListBox1->onChange, nullptr);
    try {
        DirectoryListBox1->setDirectory(folder);
    } catch (...) {
        DirectoryListBox1->onChange = change;
        throw;
    }
    DirectoryListBox1->onChange = change;
    FileListBox1->readDirectory();  // the folder may have changed since it was last read
    int index = -1;
    for (int row = 0; row < FileListBox1->count(); ++row) {
        if (FileListBox1->item(row)->text() == name) {
            index = row;
        }
    }
    FileListBox1->setItemIndex(index);
    FirstActivation = false;
}

void TImageSelectForm::LoadPreview(const QString& path) {
    const std::string file = QFile::encodeName(path).toStdString();
    if (lumivex::isReadOnlyFile(file)) {
        showNotice(QStringLiteral("文件 ") + path + QStringLiteral(" 是只读文件. ") +
                   QStringLiteral(" 当保存文件时发生错误"));
    }
    Image1->clear();

    const lumivex::BusyCursor busy;
    std::optional<lumivex::Picture> picture;
    try {
        picture.emplace(lumivex::loadPicture(file));
    } catch (const lumivex::InvalidPicture&) {
        return;
    }
    const int width = picture->width();
    const int height = picture->height();
    Image& source = mainWindowBuffers().SourceBitmap;
    // SourceBitmap lets go of its old pixels before the new ones are allocated: they are freed
    // first where no other buffer shares them (a picture previewed but not opened), and stay
    // held where one does (after an Open, the other four). A failed allocation leaves
    // SourceBitmap empty.
    source = Image();
    source = lumivex::allocatePicture(width, height, file, lumivex::PictureFill::White);
    picture->decodeInto(source);

    const QSize shown = lumivex::previewSize(width, height);
    Image1->setPicture(lumivex::scaleDown(source, shown.width(), shown.height()));
    Image1->setGeometry((Panel1->width() - shown.width()) / 2,
                        (Panel1->height() - shown.height()) / 2, shown.width(), shown.height());
}
