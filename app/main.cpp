#include "app/VistrelMainUnit.h"
#include "app/application.h"
#include "select/ImageFileSelect.h"

int main(int argc, char* argv[]) {
    lumivex::Application application(argc, argv);
    TVistrelForm mainForm;
    VistrelForm = &mainForm;
    TImageSelectForm selectForm(&mainForm);
    ImageSelectForm = &selectForm;
    mainForm.show();
    return lumivex::Application::exec();
}
