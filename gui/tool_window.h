#pragma once

#include <QDialog>
#include <QRect>

namespace lumivex {

// A tool window beside the main window: it does not block it, closes with Esc, and comes back
// at the place and size it had when it was closed. At its first showing it stands beside its
// parent window, as far as the screen allows, where it covers the views least.
class ToolWindow : public QDialog {
    Q_OBJECT

  public:
    enum class Side { Right, Below };

    ToolWindow(const QString& title, Side side, QWidget* parent);

    // Shows the window, or brings it to the front when it is shown already.
    void showInFront();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void placeBesideParent();

    Side side_;
    QRect place_;  // where it was last closed; empty before its first showing
};

}  // namespace lumivex
