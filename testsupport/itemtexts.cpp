/*
 * Collects the strings a view displays. Each item's DisplayRole value goes through the view's
 * styled delegate for that index, so locale formatting matches what is on screen.
 */
#include "testsupport/itemtexts.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>

#include <functional>

namespace testsupport {

QString shownItemText(const QAbstractItemView& view, const QModelIndex& index)
{
    const QVariant value = index.data(Qt::DisplayRole);
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(view.itemDelegateForIndex(index));
    // A delegate not derived from QStyledItemDelegate falls back to QVariant::toString.
    return delegate ? delegate->displayText(value, view.locale()) : value.toString();
}

QStringList shownItemTexts(const QAbstractItemView& view)
{
    QStringList texts;
    const QAbstractItemModel* model = view.model();
    if (!model)
        return texts;
    // Held in std::function so the lambda can call itself; children are looked for only under
    // column 0, and each of them follows its row's cells.
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row)
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                texts << shownItemText(view, index);
                if (column == 0 && model->hasChildren(index))
                    walk(index);
            }
    };
    walk(QModelIndex());
    return texts;
}

} // namespace testsupport
