// Pictures handed to the window rather than chosen in the selection dialog: a file named on the
// command line ("Open with" in a file manager) or dropped onto the window.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/VistrelMainUnit.h"
#include "codec/codec_error.h"
#include "codec/picture.h"
#include "codec/picture_allocation.h"
#include "codec/picture_formats.h"
#include "gui/application.h"
#include "gui/busy_cursor.h"
#include "select/ImageFileSelect.h"

namespace {

// The first local file or folder a drag carries, when it is one the window can open.
std::optional<QString> droppablePath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
        return std::nullopt;
    }
    const QUrl url = data->urls().first();
    if (!url.isLocalFile()) {
        return std::nullopt;
    }
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (info.isDir() || lumivex::readFormatForName(QFile::encodeName(info.fileName()).toStdString(),
                                                   lumivex::PictureReading::HandedFile)) {
        return path;
    }
    return std::nullopt;
}

// The picture of `path` as the window loads it, in the formats the format table lets handed files
// be read in: BMP and JPEG as the dialog's preview reads them (a damaged JPEG shows what could be
// decoded), the others as the command-line tool does.
lumivex::Image loadHandedPicture(const std::string& path) {
    lumivex::Picture picture = lumivex::openPicture(path, lumivex::PictureReading::HandedFile);
    lumivex::Image image = lumivex::allocatePicture(picture.width(), picture.height(), path,
                                                    lumivex::PictureFill::White);
    picture.decodeInto(image);
    return image;
}

}  // namespace

void TVistrelForm::OpenHandedFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        ImageDirectory = info.absoluteFilePath();
        if (!FirstActivation) {
            ImageSelectForm->PositionOn(ImageDirectory, QString());
        }
        return;
    }
    const lumivex::BusyCursor busy;
    const std::string file = QFile::encodeName(info.absoluteFilePath()).toStdString();
    // Decoded in full before any buffer changes: a file that fails leaves the window as it was.
    lumivex::Image picture;
    try {
        picture = loadHandedPicture(file);
    } catch (const lumivex::CodecError& error) {
        // The box names the file even where the reader's reason does not.
        const std::string shown = lumivex::displayPath(file);
        const std::string reason = error.what();
        throw std::runtime_error(
            reason.find(shown) != std::string::npos ? reason : "\"" + shown + "\": " + reason);
    }
    ImageDirectory = info.absolutePath();
    ImageSelectForm->PositionOn(ImageDirectory, info.fileName());
    lumivex::workbench->SourceBitmap = std::move(picture);

    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    LastFileName = info.absoluteFilePath();
    InitialImages();
    PaintPrimitive();
    PaintResult();
    setWindowTitle(QStringLiteral("Lumivex-") + info.fileName());
}

void TVistrelForm::dragEnterEvent(QDragEnterEvent* event) {
    if (droppablePath(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TVistrelForm::dragMoveEvent(QDragMoveEvent* event) {
    if (droppablePath(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TVistrelForm::dropEvent(QDropEvent* event) {
    const std::optional<QString> path = droppablePath(event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    lumivex::runHandler([this, &path] { OpenHandedFile(*path); });
}
