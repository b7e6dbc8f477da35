#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/core/forms/widgets/tbaseform.h"
#include "workstation/telegrams/exchange/tlgexchange.h"
#include "workstation/telegrams/list/tlglist.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QTableWidget;

namespace workstation {

class DbConnection;
struct WorkstationSettings;

struct TlgListServices {
    DbConnection& tlg;
    const WorkstationSettings& settings;
    std::function<TlgOperator()> currentOperator;
    // "Новая": the entry form for a new telegram, over this window.
    std::function<void(QWidget* owner)> openNewTlg;
    // "Запрос КСС": the service query dialog, over this window.
    std::function<void(QWidget* owner)> openCRSQuery;
    // "Настройки": the reference tables editor, over this window.
    std::function<void(QWidget* owner)> openDictionaries;
};

// The telegrams of one shift of this workplace and operator.
class TAllTlgForm : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    TAllTlgForm(TlgListServices services, QWidget* owner);

    void RefreshTlgList();
    void NNewClick();
    void NSettingsClick();
    void NCRSQueryClick();
    void NReturnClick();
    void CB_Click(QCheckBox* clicked);

    int InputHeadlineMode() const { return m_inputHeadlineMode; }
    void SetInputHeadlineMode(int mode) { m_inputHeadlineMode = mode; }
    bool AutoHeader() const { return m_autoHeader; }

    QCheckBox* CB_Output() const { return m_output; }
    QCheckBox* CB_Input() const { return m_input; }
    QTableWidget* DBGridEh1() const { return m_grid; }
    DbQuery& Query_tlg() { return m_query; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void fillGrid();
    void FormClose();

    TlgListServices m_s;
    DbQuery m_query;
    TlgShift m_shift;
    int m_inputHeadlineMode = 0;
    bool m_autoHeader = true;
    int m_parserHeight = 200;
    QCheckBox* m_output = nullptr;
    QCheckBox* m_input = nullptr;
    QTableWidget* m_grid = nullptr;
};

} // namespace workstation
