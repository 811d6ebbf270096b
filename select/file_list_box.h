#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

namespace lumivex {

class ListEntryDelegate;

// The names of the picture files in one folder: every file matching one of the mask's patterns
// (letter case ignored), ordinary and read-only files but no hidden ones (names starting with
// "."), no folders, sorted by name ignoring case. At most one file is selected.
class FileListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QString fileMask READ fileMask WRITE setFileMask)

  public:
    explicit FileListBox(QWidget* parent = nullptr);

    // Patterns separated by ";", such as "*.bmp;*.jpg".
    QString fileMask() const { return patterns_.join(QLatin1Char(';')); }
    void setFileMask(const QString& mask);
    void setItemHeight(int pixels);

    const QString& directory() const { return directory_; }
    // Takes `directory` and reads it.
    void setDirectory(const QString& directory);
    // Lists the directory anew; afterwards no file is selected.
    void readDirectory();

    // The selected entry's row, or -1 when no file is selected.
    int itemIndex() const;
    // Selects the entry at `index`, or none for an index outside the list. Raises nothing.
    void setItemIndex(int index);
    // Scrolls so that the entry at `index` is the first one visible, or as far as the list
    // scrolls; -1 leaves the list where it is.
    void setTopIndex(int index);
    // The row of the first entry visible.
    int topIndex() const;

    // The directory, "/" unless it ends with one, and the selected name; "" when none.
    QString fileName() const;

    // Run when the user changes the selection with the mouse or the keyboard, never for a
    // change the program makes. A failure that leaves it goes to the error box.
    std::function<void()> onClick;

  private:
    QString directory_;
    QStringList patterns_;
    ListEntryDelegate* delegate_;
};

}  // namespace lumivex
