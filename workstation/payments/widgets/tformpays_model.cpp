/*
 * Presents the pay query as a flat table: each row is the query record with the same 0-based
 * index, and the columns are fixed by kPaysColumns. Money columns display as formatted roubles and
 * the other columns through the date display helper. The document column shows a receipt-wait note
 * when the receipt mark asks for one. UserRole gives the sort key. Any dataReset of the query
 * resets the whole model.
 */
#include "workstation/payments/widgets/tformpays_model.h"

#include "platform/datetext.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/payments/receiptmarks.h"

#include <QBrush>
#include <QColor>

namespace workstation {

// Each entry holds the query field, header title, design width (0 means no fixed width),
// visibility and the money flag. Indices matter: kDocumentColumn is 11, the "doc_name" entry, so
// adding an entry before it shifts that column.
const PaysColumn kPaysColumns[kPaysColumnCount] = {
    {"id", "Номер", 50, false, false},
    {"id_child_refund", "Ссылка на возврат", 0, false, false},
    {"pay_code", "Код", 0, false, false},
    {"name", "Наименование", 146, true, false},
    {"phone", "Телефон", 112, true, false},
    {"client_account", "Л/счет", 88, true, false},
    {"fio", "Имя", 0, true, false},
    {"attrib", "Данные", 99, true, false},
    {"see_cost", "Сумма", 71, true, true},
    {"see_nnds", "НДС", 41, true, true},
    {"name_source", "Оплата", 71, true, false},
    {"doc_name", "Документ", 70, true, false},
    {"ref_name", "Возврат", 91, true, false},
    {"pay_dt", "Время оплаты", 122, true, false},
    {"seans", "Сеанс", 37, true, false},
    {"client_wp_number", "РМ №", 0, true, false},
    {"client_name", "Клиент", 0, true, false},
    {"oper_name", "Оператор", 76, true, false},
    {"ext_status", "Отправка", 0, true, false},
};

namespace {
const QColor kCellColour(192, 192, 192);
const QColor kNoSourceText(0, 128, 128);
const QColor kNoReceiptText(176, 0, 0);
const QString kNoReceipt = QStringLiteral("нет чека");
const QString kAtRegister = QStringLiteral("ждет кассу");
constexpr int kDocumentColumn = 11;
} // namespace

// Only the two receipt marks produce a note. An empty source number, or any other value, leaves
// the document text as it is.
QString PaysGridModel::receiptWait(int row) const
{
    const QString number = m_query->valueAt(row, m_query->fieldIndex(QStringLiteral("pay_source_number")));
    if (number.isEmpty())
        return {};
    switch (number.toInt()) {
    case receiptmark::kToPrint:
        return kNoReceipt;
    case receiptmark::kAwaited:
        return kAtRegister;
    default:
        return {};
    }
}

PaysGridModel::PaysGridModel(DbQuery* query, QObject* parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    // A full reset on every re-read; the view keeps no rows or selection across it.
    connect(query, &DbQuery::dataReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int PaysGridModel::rowCount(const QModelIndex& parent) const
{
    // A missing or inactive query shows no rows.
    return parent.isValid() || !m_query || !m_query->active() ? 0 : m_query->recordCount();
}

int PaysGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kPaysColumnCount;
}

QVariant PaysGridModel::data(const QModelIndex& index, int role) const
{
    if (!m_query || !index.isValid())
        return {};
    const PaysColumn& column = kPaysColumns[index.column()];
    switch (role) {
    case Qt::DisplayRole: {
        if (index.column() == kDocumentColumn)
            if (const QString wait = receiptWait(index.row()); !wait.isEmpty())
                return wait;
        const QString text = m_query->valueAt(index.row(), m_query->fieldIndex(QString::fromLatin1(column.field)));
        // The money text is read as a double and turned into kopecks before formatting; an empty
        // money cell goes on through the date helper.
        if (column.money && !text.isEmpty())
            return formatRoubles(KopecksOfRoubles(text.toDouble()));
        return platform::displayDateText(text);
    }
    case Qt::UserRole: { // the sort key: numbers as numbers
        const QString text = m_query->valueAt(index.row(), m_query->fieldIndex(QString::fromLatin1(column.field)));
        bool number = false;
        const double value = text.toDouble(&number);
        // Cells that parse as numbers compare as doubles and all others compare as text.
        return number ? QVariant(value) : QVariant(text);
    }
    case Qt::BackgroundRole:
        return QBrush(kCellColour);
    case Qt::ForegroundRole: {
        // A waiting receipt shows red in the document column. Every other cell is teal when the
        // payment has no name_source and black otherwise.
        if (index.column() == kDocumentColumn && !receiptWait(index.row()).isEmpty())
            return QBrush(kNoReceiptText);
        const QString source = m_query->valueAt(index.row(), m_query->fieldIndex(QStringLiteral("name_source")));
        return QBrush(source.isEmpty() ? kNoSourceText : QColor(Qt::black));
    }
    default:
        return {};
    }
}

QVariant PaysGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles come from the table, decoded as UTF-8; every other case falls
    // back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kPaysColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(kPaysColumns[section].title);
}

} // namespace workstation
