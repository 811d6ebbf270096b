#pragma once

#include <QDialog>

// The modal dialog in which the user picks the image file to open.
class TImageSelectForm : public QDialog {
    Q_OBJECT

  public:
    explicit TImageSelectForm(QWidget* parent = nullptr);
};

extern TImageSelectForm* ImageSelectForm;
