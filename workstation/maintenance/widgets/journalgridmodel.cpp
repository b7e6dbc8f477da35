/*
 * Exposes JournalViewer's current JournalPages as a read-only table of five fixed columns. Cells
 * are read straight from the view by field name, and the whole model is reset each time the view
 * sends dataReset. Colours come from the viewer's RecordColours and apply only once they are
 * loaded: all cells get one background, and a cell gets a text colour only when its record type
 * has one.
 */
#include "workstation/maintenance/widgets/journalgridmodel.h"

#include "workstation/maintenance/journalviewer.h"

#include <QBrush>
#include <QColor>

namespace workstation {

namespace {

struct GridColumn {
    const char* field;
    const char* caption;
    int width;
};

// The order here is the grid's column order, so column 4 is short_content, and headerData uses the
// same captions.
constexpr GridColumn kColumns[] = {
    {"module_name", "Модуль", 105}, {"record_name", "Тип сообщения", 112}, {"date_in_time", "Дата", 0},
    {"time_in_time", "Время", 0},   {"short_content", "Содержимое", 0},
};

} // namespace

JournalGridModel::JournalGridModel(JournalViewer& viewer, QObject* parent)
    : QAbstractTableModel(parent)
    , m_viewer(viewer)
{
    JournalPages& view = m_viewer.View();
    // A bare reset makes attached views ask for rowCount and data again after the view is re-read.
    connect(&view, &JournalPages::dataReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int JournalGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_viewer.View().recordCount();
}

int JournalGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(std::size(kColumns));
}

QVariant JournalGridModel::data(const QModelIndex& index, int role) const
{
    const JournalPages& view = m_viewer.View();
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return view.valueAt(index.row(), view.fieldIndex(QString::fromUtf8(kColumns[index.column()].field)));
    const RecordColours& colours = m_viewer.Colours();
    // Before the colours are loaded no brush role is returned, and the view draws with its default
    // palette.
    if (!colours.loaded())
        return {};
    if (role == Qt::BackgroundRole)
        return QBrush(QColor(QRgb(colours.background())));
    if (role == Qt::ForegroundRole) {
        const int type = view.valueAt(index.row(), view.fieldIndex(QStringLiteral("record_type"))).toInt();
        // A type with no colour gets no foreground, so it keeps the default text colour.
        if (const auto colour = colours.text(type))
            return QBrush(QColor(QRgb(*colour)));
    }
    return {};
}

QVariant JournalGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Out-of-range sections and other roles go to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return QString::fromUtf8(kColumns[section].caption);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace workstation
