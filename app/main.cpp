#include <iostream>
#include <string_view>

#include "app/VistrelMainUnit.h"
#include "codec/temporary_files.h"
#include "core/version.h"
#include "gui/application.h"
#include "select/ImageFileSelect.h"

int main(int argc, char* argv[]) {
    // Answered before the application object exists, so that it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::cout << "lumivex " << lumivex::kVersion << '\n';
            return 0;
        }
    }
    // Before Qt starts its threads: a Save As that a signal interrupts leaves no temporary file.
    lumivex::handleTerminatingSignals();
    // The window scales itself from its design density, and the views show one screen pixel per
    // image pixel; Qt's own device-pixel scaling would enlarge the images on a dense screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    lumivex::Application application(argc, argv);
    // The main window first: its creation makes the image buffers that the dialog loads its
    // previews into. The dialog is the main window's child and is destroyed with it.
    TVistrelForm mainForm;
    VistrelForm = &mainForm;
    ImageSelectForm = new TImageSelectForm(&mainForm);
    mainForm.show();
    return lumivex::Application::exec();
}
