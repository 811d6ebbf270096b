#pragma once

#include <QStyledItemDelegate>

namespace lumivex {

// Draws the entries of the browsing lists: every entry one fixed height, and each indented by
// its depth (the value under kDepthRole, 0 when unset).
class ListEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    static constexpr int kDepthRole = Qt::UserRole + 1;

    explicit ListEntryDelegate(QObject* parent = nullptr);

    void setItemHeight(int pixels) { itemHeight_ = pixels; }
    void setIndent(int pixels) { indent_ = pixels; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    int indentOf(const QModelIndex& index) const;

    int itemHeight_ = 16;
    int indent_ = 0;
};

}  // namespace lumivex
