// 帮助 → 关于 Lumivex: the version, the licence, and the exact rules a student checks results
// against.
#include <QMessageBox>

#include "app/VistrelMainUnit.h"
#include "core/version.h"

namespace {

// The text is rich text with a single marker, %1, which arg() replaces with the version. The
// version is passed with its explicit length, so it needs no terminating zero. The rules are
// written out by hand and have to be edited together with the arithmetic they describe.
QString aboutText() {
    return QStringLiteral(
               "<p><b>Lumivex %1</b><br>经典数字图像处理的桌面实验台。</p>"
               "<p>运算规则：</p><ul>"
               "<li>灰度值 = 0.30·R + 0.59·G + 0.11·B，以 80 位扩展精度计算，"
               "舍入到最近的整数，恰在一半时取偶数。</li>"
               "<li>二值化：灰度值大于阈值 T 时为白色，否则为黑色。</li>"
               "<li>膨胀与腐蚀：黑色为前景，结构元素为十字形"
               "（中心及上、下、左、右四个邻点）。</li>"
               "<li>3×3 运算（中值滤波、膨胀、腐蚀、Sobel、Prewitt）"
               "保留图像边框的行和列不变。</li></ul>"
               "<p>许可证：MIT</p>")
        .arg(QString::fromLatin1(lumivex::kVersion.data(), qsizetype(lumivex::kVersion.size())));
}

}  // namespace

// The box lives on the stack because exec() returns only once it is closed.
void TVistrelForm::AboutClick() {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("关于 Lumivex"), aboutText(),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setTextFormat(Qt::RichText);
    box.setIconPixmap(windowIcon().pixmap(32, 32));
    box.exec();
}
