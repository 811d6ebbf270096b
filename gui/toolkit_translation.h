#pragma once

class QCoreApplication;

namespace lumivex {

// Makes the toolkit's own texts (the buttons and labels of the file dialog and the message
// boxes) Chinese like the program's own, whatever the system's language, and so are the dates,
// sizes and type names of the file dialogs' lists. Call it before the first window is built.
// Where the toolkit's Chinese translation is not installed, its texts stay in English.
void loadToolkitTranslation(QCoreApplication& application);

}  // namespace lumivex
