#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/core/forms/widgets/tbaseform.h"
#include "workstation/core/ports/paymenthandoff.h"
#include "workstation/telegrams/exchange/tlgexchange.h"
#include "workstation/telegrams/list/tlglist.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTableWidget;

namespace workstation {

class DbConnection;
class PayInSeam;
class WorkJournal;
struct WorkstationSettings;

// What the list window opens and reaches; an empty function is a missing window
// ("not installed").
struct TlgListHooks {
    // "Новая": the entry form for a new telegram, over this window.
    std::function<void(QWidget* owner)> openNewTlg;
    // The reopenings of the current row.
    std::function<void(QWidget* owner)> openForEdit;
    std::function<void(QWidget* owner)> openForView;
    std::function<void(QWidget* owner)> openCopy;
    std::function<void(QWidget* owner, int id)> annul;
    // The view window on a stored text.
    std::function<void(QWidget* owner, const QString& text)> viewText;
    // PrintTlg.
    std::function<bool(const QString& text)> print;
    // "Запрос КСС" and "Настройки".
    std::function<void(QWidget* owner)> crsQuery;
    std::function<void(QWidget* owner)> dictionaries;
    // "Другая...": the shift chosen, nothing when cancelled.
    std::function<std::optional<TlgShift>(QWidget* owner)> otherShift;
};

struct TlgListServices {
    DbConnection& tlg;
    const WorkstationSettings& settings;
    std::function<TlgOperator()> currentOperator;
    std::function<TlgFileExchange&()> exchange;
    WorkJournal& journal;
    PayInSeam& payIn;
    DbQuery& payTypes; // the main window's payment types
    // Links a payment to a row (journal and message on failure).
    std::function<void(int tlgId, int paymentId)> setTlgPayment;
    TlgListHooks hooks;
    // What the telegram hands to the payment window (the core's).
    std::shared_ptr<PaymentHandoff> handoff = std::make_shared<PaymentHandoff>();
};

// The telegrams of one shift of this workplace and operator.
class TAllTlgForm : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    TAllTlgForm(FormServices& forms, TlgListServices services, QWidget* owner);

    void RefreshTlgList();
    // The list statement again, the current row kept (after the entry form closed).
    void ReopenKeepingRow();

    int InputHeadlineMode() const { return m_inputHeadlineMode; }
    void SetInputHeadlineMode(int mode) { m_inputHeadlineMode = mode; }
    bool AutoHeader() const { return m_autoHeader; }
    const TlgShift& Shift() const { return m_shift; }
    // The current row's field ("" without a row).
    QString Field(const QString& name) const;
    int CurrentRow() const;
    void SelectRow(int row);

    QCheckBox* CB_Output() const { return m_output; }
    QCheckBox* CB_Input() const { return m_input; }
    QTableWidget* DBGridEh1() const { return m_grid; }
    QPlainTextEdit* Memo_Parse() const { return m_parse; }
    QPlainTextEdit* Memo_Text() const { return m_text; }
    QWidget* Panel2() const { return m_panel; }
    DbQuery& Query_tlg() { return m_query; }
    // Menu items by their names (NCancel, NView, NCreateCheck…).
    QAction* Item(const QString& name) const;

protected:
    void done(int result) override;

private:
    // Handlers, reached only through the menus, boxes and grid.
    void ViewTlg();
    void CB_Click(QCheckBox* clicked);
    void UpdateTlgMenus();
    void PopupMenu1Popup();
    void ShowParsedTlg();
    void NNewClick();
    void NCopyClick();
    void NCancelClick();
    void NAnnulTlgClick();
    void NMarkSendedClick();
    void NPrintTlgClick();
    void NPrintAllTlgClick();
    void NCRSQueryClick();
    void NOtherSmenaClick();
    void NCurrentSmenaClick();
    void NSettingsClick();
    void NReturnClick();
    void NCreateCheckClick();
    void NPrintCheckClick();
    void NSendTlgClick();
    void CreateTlgPayment(int tlgId, const QString& cashNumber, qint64 amount);

    void buildMenus();
    void fillGrid();
    void rowChanged();
    TlgRowState rowState() const;
    void FormClose();
    void message(const QString& text) const;

    TlgListServices m_s;
    DbQuery m_query;
    DbQuery m_update;
    TlgShift m_shift;
    int m_inputHeadlineMode = 0;
    bool m_autoHeader = true;
    int m_parserHeight = 200;
    bool m_filling = false;
    QCheckBox* m_output = nullptr;
    QCheckBox* m_input = nullptr;
    QTableWidget* m_grid = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_panel = nullptr;
    QPlainTextEdit* m_parse = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QMenu* m_popup = nullptr;
};

} // namespace workstation
