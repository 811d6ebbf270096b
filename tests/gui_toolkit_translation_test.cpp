#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/VistrelMainUnit.h"
#include "gui/application.h"
#include "gui/notice_box.h"

namespace {

QStringList buttonTexts(const QWidget& window) {
    QStringList texts;
    for (const QDialogButtonBox* box : window.findChildren<QDialogButtonBox*>()) {
        for (const QAbstractButton* button : box->buttons()) {
            texts << button->text();
        }
    }
    return texts;
}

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
};

void ToolkitTranslationTest::initTestCase() {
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

int main(int argc, char* argv[]) {
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANGUAGE", "en");
    lumivex::Application application(argc, argv);
    ToolkitTranslationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gui_toolkit_translation_test.moc"
