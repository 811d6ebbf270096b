#pragma once

#include <QDialog>
#include <QMargins>
#include <QRect>

namespace lumivex {

class FramePlacement;

// A tool window beside the main window: it does not block it, closes with Esc, and comes back
// at the place and size it had when it was closed. At its first showing it stands beside its
// parent window, as far as the screen allows, where it covers the views least. Its frame stays
// wholly on the screen then, and whenever the window grows; otherwise it stays where the user
// put it.
class ToolWindow : public QDialog {
    Q_OBJECT

  public:
    enum class Side { Right, Below };

    ToolWindow(const QString& title, Side side, QWidget* parent);

    // Shows the window, or brings it to the front when it is shown already.
    void showInFront();

  protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void placeBesideParent(const QMargins& frame);
    // Moves the window the least that brings its frame, `outer`, inside the available screen.
    void keepOnScreen(QRect outer, const QMargins& frame);

    Side side_;
    FramePlacement* placement_ = nullptr;
    bool placing_ = false;  // to be placed beside the parent as it shows
    QRect place_;           // where it was last closed; empty before its first showing
};

}  // namespace lumivex
