#pragma once

#include <QAbstractTableModel>

namespace workstation {

class JournalViewer;

// The viewer's grid: five columns of the view, drawn in the record types' colours.
class JournalGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JournalGridModel(JournalViewer& viewer, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    JournalViewer& m_viewer;
};

} // namespace workstation
