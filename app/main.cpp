#include <iostream>
#include <string_view>

#include "app/VistrelMainUnit.h"
#include "app/application.h"
#include "core/version.h"
#include "select/ImageFileSelect.h"

int main(int argc, char* argv[]) {
    // Answered before the application object exists, so that it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::cout << "lumivex " << lumivex::kVersion << '\n';
            return 0;
        }
    }
    // The window scales itself from its design density, and the views show one screen pixel per
    // image pixel; Qt's own device-pixel scaling would enlarge the images on a dense screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    lumivex::Application application(argc, argv);
    TVistrelForm mainForm;
    VistrelForm = &mainForm;
    TImageSelectForm selectForm(&mainForm);
    ImageSelectForm = &selectForm;
    mainForm.show();
    return lumivex::Application::exec();
}
