/*
 * Passes the source model through unchanged except for how it looks. Header titles gain a sort
 * marker and a filter colour, the vertical header marks the current record, and cells are
 * recoloured while a selection exists. Each look comes from a callback that the owning frame sets,
 * and each is checked before it is called, so any of them may be left unset. The model learns of
 * nothing by itself: after the callbacks' answers change, refreshLook must be called.
 */
#include "admin/grid/widgets/datasheetviewmodel.h"

#include "mysqlaccess/utils/backslashtext.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace quarim {

namespace {

// The grid's sort markers: its down marker for ascending, its up marker for descending.
const QString kAscendingMarker = QStringLiteral(" \u25bc");
const QString kDescendingMarker = QStringLiteral(" \u25b2");
const QString kRecordIndicator = QStringLiteral("\u25b6");

} // namespace

// Horizontal display titles are flattened to one row first, so a marker is always added to the
// flattened text.
QVariant DataSheetViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole) {
            // A column name with line breaks on the header's one row.
            const QString title
                = mysqlaccess::OneRowShown(QIdentityProxyModel::headerData(section, orientation, role).toString());
            if (!SortMarker)
                return title;
            // SortMarker's code picks the suffix: 1 adds the ascending marker, 2 the descending
            // one, and any other value, such as 0, leaves the title bare.
            switch (SortMarker(section)) {
            case 1:
                return title + kAscendingMarker;
            case 2:
                return title + kDescendingMarker;
            default:
                return title;
            }
        }
        if (role == Qt::BackgroundRole) {
            const QPalette palette = QGuiApplication::palette();
            // Both colours are read from the application palette on every call, so a palette
            // change shows on the next repaint.
            return Filtered && Filtered(section) ? palette.color(QPalette::ToolTipBase) : palette.color(QPalette::Button);
        }
    } else if (role == Qt::DisplayRole && CurrentRow && CurrentRow() == section) {
        // Only the section that CurrentRow names loses its row number to the indicator; every
        // other row keeps the source's header text.
        return kRecordIndicator;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QVariant DataSheetViewModel::data(const QModelIndex& index, int role) const
{
    // All cells are recoloured only while AnyColumnSelected answers true: highlighted cells are
    // white on dark blue and the rest black on white. Otherwise the source's colours stand.
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && AnyColumnSelected && AnyColumnSelected()) {
        const bool on = Highlighted && Highlighted(index.row(), index.column());
        if (role == Qt::BackgroundRole)
            return QColor(on ? Qt::darkBlue : Qt::white);
        return QColor(on ? Qt::white : Qt::black);
    }
    return QIdentityProxyModel::data(index, role);
}

// Signals changes over the whole range because any column's filter or sort and any row's highlight
// may have changed. The size checks keep an empty model from getting a range that ends at -1.
void DataSheetViewModel::refreshLook()
{
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0) {
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
    }
}

} // namespace quarim
