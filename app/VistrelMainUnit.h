#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

#include "core/command.h"
#include "core/workbench.h"
#include "ui_VistrelForm.h"

class QFileDialog;
class QPainter;

namespace lumivex {

class FramePlacement;
class ViewTools;

// The five image buffers (SourceBitmap, ResultBitmap, WorkBitmap, OutputBitmap,
// PrimitiveBitmap); they exist from the main window's FormCreate to its FormDestroy.
extern std::unique_ptr<Workbench> workbench;

}  // namespace lumivex

// The directory the program started in, where the selection dialog begins browsing.
extern QString ImageDirectory;
// The path last opened, or the name last chosen for saving.
extern QString LastFileName;
// "Y" once the main window is being destroyed.
extern QString ClosingFlag;

// The main window: the image to be processed on the left, the processed image on the right,
// the transfer button between them and the threshold slider below.
class TVistrelForm : public QMainWindow, private Ui::VistrelForm {
    Q_OBJECT

  public:
    explicit TVistrelForm(QWidget* parent = nullptr);
    ~TVistrelForm() override;

    // The save dialog of Save As. It lives with the window, so that it offers the name and the
    // filter chosen last.
    QFileDialog* SavePictureDialog1 = nullptr;

    // Turned on by the median filter and the edge detectors, never off. Qt widgets paint
    // through a back buffer anyway, so the flag changes nothing on screen.
    bool DoubleBuffered = false;

    // Makes the other four buffers copies of SourceBitmap and sizes both views to it.
    void InitialImages();
    void FitSourceView();

    // These mark a view for repainting; its repaint (PaintBox1Paint, PaintBox2Paint) draws the
    // buffer. PaintPrimitive and PaintSource both repaint the left view from SourceBitmap: after
    // the recall and after InitialImages, where PaintPrimitive is used, the two hold the same
    // pixels.
    void PaintPrimitive();
    void PaintSource();
    void PaintResult();

    // Opens a picture handed over on the command line or by a drop as Open opens the file
    // chosen with OK, and positions the selection dialog on it so that the next Open offers the
    // file after it; a folder becomes ImageDirectory. A picture that cannot be read leaves
    // everything as it was and throws.
    void OpenHandedFile(const QString& path);

  public slots:
    void FormCreate();
    void FormDestroy();
    void FormResize();
    void PaintBox1Paint(QPainter& painter, const QRect& exposed);
    void PaintBox2Paint(QPainter& painter, const QRect& exposed);

    void OpenImageClick();
    void SaveAsClick();
    void ExitClick();
    void LoadPrimitiveImageClick();
    void BitBtn1Click();
    void TwoValueTrackBarChange();

    void Gray1Click();
    void TwoValueClick();
    void InvertImageClick();
    void FilterClick();
    void DilateClick();
    void ErodeClick();
    void SobelClick();
    void PrewittClick();
    void AboutClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void createActions();
    // Connects a control's signal to a handler that runs through lumivex::runHandler.
    template <class Sender, class Signal, class... Args>
    void handle(Sender* sender, Signal signal, void (TVistrelForm::*handler)(Args...));
    // Runs the command that the image-processing menu item `item` names.
    void runCommand(const QAction& item);
    void placeOnScreen(const QMargins& frame);
    void createSaveDialog();

    std::unique_ptr<lumivex::ViewTools> viewTools_;  // the View menu
    QSize outerSize_;
    lumivex::FramePlacement* placement_ = nullptr;
    QString savedName_;  // the name chosen last, offered again
    bool placed_ = false;
};

extern TVistrelForm* VistrelForm;
