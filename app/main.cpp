#include <QFile>
#include <QTimer>
#include <iostream>
#include <string_view>

#include "app/VistrelMainUnit.h"
#include "app/start_arguments.h"
#include "codec/temporary_files.h"
#include "core/version.h"
#include "gui/application.h"
#include "select/ImageFileSelect.h"

int main(int argc, char* argv[]) {
    // Answered before the application object exists, so that they need no display.
    const lumivex::StartArguments arguments = lumivex::parseStartArguments(argc, argv);
    switch (arguments.action) {
        case lumivex::StartArguments::Action::Help:
            std::cout << lumivex::kStartHelp;
            return 0;
        case lumivex::StartArguments::Action::Version:
            std::cout << "lumivex " << lumivex::kVersion << '\n';
            return 0;
        case lumivex::StartArguments::Action::Usage:
            std::cerr << "lumivex: " << arguments.usageError << "\n\n" << lumivex::kStartHelp;
            return 2;
        case lumivex::StartArguments::Action::Start:
            break;
    }
    if (!arguments.ignored.empty()) {
        std::cerr << "lumivex: only the first file is opened; ignored:";
        for (const std::string& file : arguments.ignored) {
            std::cerr << " \"" << file << '"';
        }
        std::cerr << '\n';
    }
    // Before Qt starts its threads: a Save As that a signal interrupts leaves no temporary file.
    lumivex::handleTerminatingSignals();
    // The window scales itself from its design density, and the views show one screen pixel per
    // image pixel; Qt's own device-pixel scaling would enlarge the images on a dense screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    lumivex::Application application(argc, argv);
    // Wayland matches the window to its desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.lumivex.Lumivex"));
    // The main window first: its creation makes the image buffers that the dialog loads its
    // previews into. The dialog is the main window's child and is destroyed with it.
    TVistrelForm mainForm;
    VistrelForm = &mainForm;
    ImageSelectForm = new TImageSelectForm(&mainForm);
    mainForm.show();
    if (!arguments.file.empty()) {
        // Once the window is on screen, so that a failure's box stands over it.
        const QString file = QFile::decodeName(QByteArray::fromStdString(arguments.file));
        QTimer::singleShot(0, &mainForm, [&mainForm, file] {
            lumivex::runHandler([&] { mainForm.OpenHandedFile(file); });
        });
    }
    return lumivex::Application::exec();
}
