// The grid's current row and the dataset's record are one: the record follows the
// row the user moves to, storing the one left behind, and the row follows a record
// moved by the navigator, find or an insert. A record that cannot be stored keeps
// the grid on it, its cell open again with what was typed.
#include "admin/grid/widgets/datasheetviewmodel.h"
#include "admin/tools/widgets/datasheetgrid.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "platform/uiservice.h"

#include <QTimer>

namespace quarim {

using namespace mysqlaccess;

bool TDataSheet::editing() const
{
    return DataSet() && (DataSet()->State() == dsEdit || DataSet()->State() == dsInsert);
}

void TDataSheet::followGridRow()
{
    // A failed store is taking the grid back to its cell.
    if (!m_model || m_returnTo.isValid())
        return;
    if (m_grid->currentIndex().row() == m_model->CurrentRow())
        return;
    m_followingGrid = true;
    // The view stored the row as it left it when an editor was open; a row edited
    // through a pop-up editor is stored here.
    if (!editing() || m_model->LeaveRecord()) {
        // A dropped new row moved the rows below it up: the view's cell moved with them.
        const qint64 stored = m_model->StoredIndex(m_grid->currentIndex().row());
        if (stored >= 0 && DataSet()->RecNo() != stored)
            gridframe::RunShowingErrors(m_ui, [this, stored] { DataSet()->SetRecNo(stored); });
    }
    m_followingGrid = false;
}

void TDataSheet::followRecord(int row)
{
    if (m_followingGrid || m_grid->Moving() || m_returnTo.isValid() || row < 0 || !m_view)
        return;
    if (m_grid->currentIndex().row() == row)
        return;
    m_grid->setCurrentIndex(m_view->index(row, std::max(0, m_grid->currentIndex().column())));
}

void TDataSheet::returnToFailedCell(const QModelIndex& cell)
{
    if (!cell.isValid())
        return;
    m_returnTo = cell;
    settleFailureLater();
}

void TDataSheet::settleFailureLater()
{
    if (m_settling)
        return;
    m_settling = true;
    QTimer::singleShot(0, this, &TDataSheet::settleFailure);
}

void TDataSheet::settleFailure()
{
    m_settling = false;
    while (!m_pendingErrors.isEmpty())
        m_ui.messageBox(QStringLiteral("Error"), m_pendingErrors.takeFirst(), platform::MsgIcon::Error);
    const QModelIndex back = m_returnTo;
    m_returnTo = QPersistentModelIndex();
    if (!back.isValid())
        return;
    m_grid->setCurrentIndex(back);
    m_grid->setFocus();
    if (back.flags() & Qt::ItemIsEditable)
        m_grid->edit(back);
}

bool TDataSheet::PostPendingEdit()
{
    if (!m_delegate->CommitOpenEditor())
        return false;
    return !m_model || m_model->LeaveRecord();
}

} // namespace quarim
