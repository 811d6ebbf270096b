/*
 * Brings a form laid out in design pixels to the screen's density, rewriting geometry and fonts in
 * place. The caller passes the factor, which designScale derives from the screen, to
 * scaleDesignedArea. Geometry is scaled from its current value, so a second call on the same area
 * would compound; font sizes restart from their property each time.
 */
#include "gui/designed_layout.h"

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace lumivex {

namespace {

int scaled(int designPixels, qreal scale) {
    return qRound(designPixels * scale);
}

QRect scaled(const QRect& designRect, qreal scale) {
    return {scaled(designRect.x(), scale), scaled(designRect.y(), scale),
            scaled(designRect.width(), scale), scaled(designRect.height(), scale)};
}

// The design's Chinese interface font, followed by what stands in for it where it is missing.
QStringList familiesFor(const QString& designFamily) {
    if (designFamily == QStringLiteral("微软雅黑")) {
        return {designFamily, QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                QStringLiteral("Noto Sans CJK"), QStringLiteral("sans-serif")};
    }
    return {designFamily};
}

void scaleFont(QWidget& widget, qreal scale) {
    const QVariant designPixels = widget.property("designPixelSize");
    if (!designPixels.isValid()) {
        return;
    }
    QFont font = widget.font();
    font.setFamilies(familiesFor(font.family()));
    // Qt rejects a pixel size of zero or less, so tiny results stop at 1.
    font.setPixelSize(std::max(1, scaled(designPixels.toInt(), scale)));
    widget.setFont(font);
}

}  // namespace

qreal designScale(const QScreen& screen) {
    // At 96 dots per inch this gives 0.8, so a 120-pixel width becomes 96.
    return screen.logicalDotsPerInch() / kDesignDotsPerInch;
}

QSize scaled(QSize designSize, qreal scale) {
    return {scaled(designSize.width(), scale), scaled(designSize.height(), scale)};
}

void scaleDesignedArea(QWidget& area, qreal scale) {
    scaleFont(area, scale);
    QSize extent(0, 0);
    for (QWidget* child : area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setGeometry(scaled(child->geometry(), scale));
        scaleFont(*child, scale);
        // Needs the font set above, and must precede the extent, which counts the label's final
        // size.
        if (auto* label = qobject_cast<QLabel*>(child)) {
            label->adjustSize();
        }
        const QRect placed = child->geometry();
        // QRect::right() is x + width - 1, so the edge is summed here.
        extent = extent.expandedTo({placed.x() + placed.width(), placed.y() + placed.height()});
    }
    area.setMinimumSize(extent);
}

}  // namespace lumivex
