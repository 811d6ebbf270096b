/*
 * Turns an entry's depth into a left margin, with sizeHint and paint sharing indentOf so that the
 * width asked for matches the shift drawn.
 */
#include "select/list_entry_delegate.h"

namespace lumivex {

ListEntryDelegate::ListEntryDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

int ListEntryDelegate::indentOf(const QModelIndex& index) const {
    // Depth 3 with an indent of 10 gives 30 pixels.
    return index.data(kDepthRole).toInt() * indent_;
}

QSize ListEntryDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    return {natural.width() + indentOf(index), itemHeight_};
}

void ListEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem shifted = option;
    // setLeft keeps the right edge in place, so the entry gets narrower instead of running past
    // its row.
    shifted.rect.setLeft(option.rect.left() + indentOf(index));
    QStyledItemDelegate::paint(painter, shifted, index);
}

}  // namespace lumivex
