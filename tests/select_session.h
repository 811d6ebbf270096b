#pragma once

#include <QAction>
#include <QDir>
#include <QString>
#include <QTest>
#include <memory>

#include "app/VistrelMainUnit.h"
#include "select/ImageFileSelect.h"
#include "select/file_list_box.h"

namespace lumivex::testing {

// The program as it starts in `startDirectory`: the main window, then the selection dialog,
// hidden, with the module state of a fresh start. Beeps are counted instead of sounded.
class Session {
  public:
    explicit Session(const QString& startDirectory) : previous_(QDir::currentPath()) {
        QDir::setCurrent(startDirectory);
        LastFileName.clear();
        ClosingFlag.clear();
        main_ = std::make_unique<TVistrelForm>();
        VistrelForm = main_.get();
        dialog_ = new TImageSelectForm(main_.get());
        ImageSelectForm = dialog_;
        dialog_->setBeep([this] { ++beeps_; });
    }
    ~Session() {
        delete dialog_;
        ImageSelectForm = nullptr;
        main_.reset();
        VistrelForm = nullptr;
        QDir::setCurrent(previous_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    TVistrelForm& main() const { return *main_; }
    TImageSelectForm& dialog() const { return *dialog_; }
    FileListBox& files() const { return dialog_->fileList(); }
    int beeps() const { return beeps_; }

    // A control of the dialog or of the main window, by its designed name.
    template <typename T = QWidget>
    T* control(const char* name) const {
        T* found = dialog_->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            found = main_->findChild<T*>(QString::fromLatin1(name));
        }
        if (found == nullptr) {
            qFatal("there is no control %s", name);
        }
        return found;
    }

    // Chooses a menu item of the main window as its access keys do.
    void choose(const char* item) const { control<QAction>(item)->trigger(); }

    void showMain() const {
        main_->show();
        main_->activateWindow();
        if (!QTest::qWaitForWindowActive(main_.get())) {
            qWarning("the main window did not become active");
        }
    }

  private:
    QString previous_;
    std::unique_ptr<TVistrelForm> main_;
    TImageSelectForm* dialog_;
    int beeps_ = 0;
};

}  // namespace lumivex::testing
