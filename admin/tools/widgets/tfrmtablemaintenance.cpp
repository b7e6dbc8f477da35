#include "admin/tools/widgets/tfrmtablemaintenance.h"

#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/widgets/onelinedelegate.h"

#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace quarim {

namespace {
constexpr int kColumnWidth = 80;
constexpr QSize kDesignSize(416, 327);
} // namespace

TfrmTableMaintenance::TfrmTableMaintenance(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTableMaintenance"));
    resize(kDesignSize);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdInfo"));
    mysqlaccess::showOnOneLine(m_grid);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

TfrmTableMaintenance::~TfrmTableMaintenance()
{
    m_grid->setModel(nullptr);
    // The model resets as it goes; it must do so while this window is still whole.
    delete m_model;
}

void TfrmTableMaintenance::SetDataset(mysqlaccess::TMySQLDatasetBase* dataSet)
{
    m_grid->setModel(nullptr);
    delete m_model;
    m_model = new mysqlaccess::DataSetTableModel(dataSet, this);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmTableMaintenance::dsInfoStateChange);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TfrmTableMaintenance::dsInfoStateChange);
    m_grid->setModel(m_model);
    dsInfoStateChange();
}

void TfrmTableMaintenance::dsInfoStateChange()
{
    // The server's answer is read in full: every column as wide as its widest text,
    // the window as wide as the columns where the screen allows.
    m_grid->resizeColumnsToContents();
    int width = m_grid->verticalHeader()->width() + 2 * m_grid->frameWidth();
    for (int c = 0; c < m_grid->horizontalHeader()->count(); ++c) {
        m_grid->setColumnWidth(c, qMax(m_grid->columnWidth(c), kColumnWidth));
        width += m_grid->columnWidth(c);
    }
    width += m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QScreen* screen = this->screen();
    const int most = screen ? screen->availableGeometry().width() * 9 / 10 : width;
    resize(qBound(kDesignSize.width(), width, qMax(most, kDesignSize.width())), height());
}

} // namespace quarim
