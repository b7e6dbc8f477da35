#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace workstation {

class DbQuery;

// The payments grid's columns over the list query: field, title, width, shown.
struct PaysColumn {
    const char* field;
    const char* title;
    int width; // 0: the grid's default
    bool visible;
    bool money;
};

inline constexpr int kPaysColumnCount = 19;
extern const PaysColumn kPaysColumns[kPaysColumnCount];
inline constexpr int kNameColumn = 6;       // "Имя"
inline constexpr int kPaySourceColumn = 10; // "Оплата"

// The list query's rows in the grid's columns; rows without a pay source are teal.
class PaysGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PaysGridModel(DbQuery* query, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // What the document cell says of a payment without its check number: still
    // to be printed, or asked of the register and not answered; empty otherwise.
    QString receiptWait(int row) const;

    QPointer<DbQuery> m_query;
};

} // namespace workstation
