#include "select/ImageFileSelect.h"

TImageSelectForm* ImageSelectForm = nullptr;

TImageSelectForm::TImageSelectForm(QWidget* parent) : QDialog(parent) {}
