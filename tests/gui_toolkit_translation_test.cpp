/*
 * Checks that the texts Qt itself supplies, in the save dialog and the message box, come out in
 * Chinese although the process starts under an English locale. The main function sets the locale
 * variables first and then creates the program's own application object, which is what must bring
 * in the Chinese texts. Two helpers collect button and label texts from a live window. The last
 * test reads the file list through its delegate, so that it compares what a user sees and not the
 * model's raw data.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/VistrelMainUnit.h"
#include "gui/application.h"
#include "gui/notice_box.h"

namespace {

// The search goes through nested children as well, and the texts keep their & mnemonic marks, so
// the expected strings must contain them.
QStringList buttonTexts(const QWidget& window) {
    QStringList texts;
    for (const QDialogButtonBox* box : window.findChildren<QDialogButtonBox*>()) {
        for (const QAbstractButton* button : box->buttons()) {
            texts << button->text();
        }
    }
    return texts;
}

// A label counts as visible only when its window is shown, so call this after the dialog is up;
// before that the list would be empty.
QStringList visibleLabels(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisible()) {
            texts << label->text();
        }
    }
    return texts;
}

}  // namespace

// The toolkit's own texts as the program shows them, whatever the system's language: the
// application object is the program's own, created under an English locale.
class ToolkitTranslationTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void saveDialogSpeaksChinese();
    void messageBoxesSpeakChinese();
    void saveDialogShowsDatesAndTypesInChinese();
};

void ToolkitTranslationTest::initTestCase() {
    // Tests close their windows one after another; the last one closing must not ask the
    // application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
}

void ToolkitTranslationTest::saveDialogSpeaksChinese() {
    ClosingFlag.clear();
    TVistrelForm form;
    QFileDialog* dialog = form.SavePictureDialog1;
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowTitle(), QString("另存为"));
    QCOMPARE(buttonTexts(*dialog), QStringList({"保存(&S)", "取消"}));
    QCOMPARE(visibleLabels(*dialog), QStringList({"查找范围：", "文件名称(&N)：", "文件类型："}));
    dialog->hide();
}

void ToolkitTranslationTest::messageBoxesSpeakChinese() {
    QStringList texts;
    // Queued first because the notice blocks until its box is closed. If no box is found, texts
    // stays empty and the comparison below fails.
    QTimer::singleShot(0, this, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr) {
            texts = buttonTexts(*box);
            box->button(QMessageBox::Ok)->click();
        }
    });
    lumivex::showNotice(nullptr, QStringLiteral("驱动设备没准备好"));
    QCOMPARE(texts, QStringList({"确定"}));
}

// The list's columns as the dialog's detail view shows them.
void ToolkitTranslationTest::saveDialogShowsDatesAndTypesInChinese() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir("b"));
    QFile picture(folder.filePath("a.bmp"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    // Two bytes, which is the size expected in the size column further down.
    picture.write("BM");
    picture.close();
    // A one-digit hour and minute show up differences in padding, and day 21 cannot be mistaken
    // for a month.
    const QDateTime modified(QDate(2026, 12, 21), QTime(6, 5));
    // The time is set after the write has been closed, since writing would renew it. ReadWrite
    // keeps the two bytes, where WriteOnly alone would cut the file to nothing.
    QVERIFY(picture.open(QIODevice::ReadWrite));
    QVERIFY(picture.setFileTime(modified, QFileDevice::FileModificationTime));
    picture.close();

    ClosingFlag.clear();
    TVistrelForm form;
    QFileDialog* dialog = form.SavePictureDialog1;
    dialog->setDirectory(folder.path());
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* files = dialog->findChild<QTreeView*>("treeView");
    QVERIFY(files != nullptr);
    // Looks a file up by its name in column 0, below the folder on show. An invalid index means
    // that the list does not have it yet.
    const auto row = [files](const QString& file) {
        const QAbstractItemModel* list = files->model();
        for (int at = 0; at < list->rowCount(files->rootIndex()); ++at) {
            const QModelIndex name = list->index(at, 0, files->rootIndex());
            if (name.data().toString() == file) {
                return name;
            }
        }
        return QModelIndex();
    };
    QModelIndex name;
    QModelIndex subfolder;
    // The file model fills in the background, so both lookups are repeated until they succeed; the
    // assignments inside the condition keep the indexes of the successful try.
    QTRY_VERIFY((name = row("a.bmp")).isValid() && (subfolder = row("b")).isValid());
    // Asks the column's delegate for the text, because it may reword or reformat what the model
    // returns.
    const auto shown = [files](const QModelIndex& entry, int column) {
        const QModelIndex cell = entry.siblingAtColumn(column);
        auto* delegate = qobject_cast<QStyledItemDelegate*>(files->itemDelegateForIndex(cell));
        return delegate->displayText(cell.data(), files->locale());
    };
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QCOMPARE(QLocale().name(), QString("zh_CN"));
    QCOMPARE(shown(name, 1), chinese.formattedDataSize(2));
    // The type's exact wording depends on the system's file type database, so the check is only
    // that no English "image" is left in it.
    QVERIFY2(!shown(name, 2).contains("image", Qt::CaseInsensitive), qPrintable(shown(name, 2)));
    QCOMPARE(shown(name, 3), chinese.toString(modified, QLocale::ShortFormat));
    QCOMPARE(shown(subfolder, 2), QString("文件夹"));
    dialog->hide();
}

int main(int argc, char* argv[]) {
    // Set before the application object exists, as Qt takes the system language from the
    // environment. LC_ALL overrides LANG, and LANGUAGE can override both for translations.
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANGUAGE", "en");
    lumivex::Application application(argc, argv);
    ToolkitTranslationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gui_toolkit_translation_test.moc"
