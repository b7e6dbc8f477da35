#pragma once

#include <QDialog>

class QTableView;

namespace mysqlaccess {
class DataSetTableModel;
class TMySQLDatasetBase;
} // namespace mysqlaccess

namespace quarim {

// The rows a maintenance statement returned, in a grid of 80-pixel columns. The
// dataset stays the caller's.
class TfrmTableMaintenance : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTableMaintenance(QWidget* parent = nullptr);
    ~TfrmTableMaintenance() override;

    void SetDataset(mysqlaccess::TMySQLDatasetBase* dataSet);
    QTableView* grdInfo() const { return m_grid; }

private:
    void dsInfoStateChange();

    QTableView* m_grid = nullptr;
    mysqlaccess::DataSetTableModel* m_model = nullptr;
};

} // namespace quarim
