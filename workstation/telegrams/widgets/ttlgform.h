#pragma once

#include "workstation/core/forms/widgets/tbaseform.h"
#include "workstation/telegrams/entry/tlgentry.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace workstation {

class THeadlineEditForm;
class TSendDateForm;

// What the entry form's window needs beyond the engine's services.
struct TlgFormHooks {
    // The copy print of a sent telegram.
    std::function<void(const QString& text)> printTlg;
    // The list window's InputHeadlineMode, read and written by "Заголовок".
    std::function<int()> inputHeadlineMode;
    std::function<void(int)> setInputHeadlineMode;
    // Writes the headline stencils (administrator mode only).
    std::function<void(const QString& stencil, const QString& mStencil)> saveHeadlineStencils;
    bool dialogs = true; // false under UI_LOG: the delivery date and the variants count as cancelled
    // Tests answer the variants dialog here: the row chosen, or -1.
    std::function<int(const QStringList& lines, const QString& title)> chooseVariant;
};

// "ТЕЛЕГРАММА ": one outgoing telegram, written, priced and handed to payment.
class TTlgForm : public QDialog, public TBaseForm, private TlgEntryHost {
    Q_OBJECT
public:
    TTlgForm(FormServices& forms, const TlgEntryServices& services, TlgFormHooks hooks, QWidget* owner);
    ~TTlgForm() override;

    // Builds the form for a mode (construction steps).
    void Open(TlgFormMode mode, int editedId = 0);
    // OpenNewTlg: the default type and client, a fresh number, the remembered type.
    void OpenNewTlg();

    // The reopenings of a stored row (edit, view, copy, annulment).
    void OpenStored(TlgFormMode mode, const StoredTlgRow& row);
    // True once "Отправить" stored and sent the telegram.
    bool Sent() const { return m_sent; }

    TlgEntry& Entry() { return m_entry; }

    // Controls, named as the window's parts are.
    QLineEdit* E_Head_Prefix() const { return m_head; }
    QLineEdit* E_grade() const { return m_grade; }
    QComboBox* CB_category() const { return m_category; }
    QComboBox* CB_town_ind() const { return m_town; }
    QComboBox* CB_province() const { return m_province; }
    QComboBox* CB_district() const { return m_district; }
    QLineEdit* E_index() const { return m_index; }
    QLineEdit* E_os() const { return m_os; }
    QLabel* L_Country() const { return m_country; }
    QLineEdit* E_address() const { return m_address; }
    QLineEdit* E_dest() const { return m_dest; }
    QPlainTextEdit* Memo1() const { return m_memo; }
    QLineEdit* E_signature() const { return m_signature; }
    QLabel* StatusPanel(int i) const { return m_panels[i]; }
    // Why the last text typed or pasted was not taken whole.
    QLabel* L_Refusal() const { return m_refusal; }
    QAction* NSend() const { return m_send; }
    QAction* NRemember() const { return m_remember; }
    QMenu* Ngrade() const { return m_marksMenu; }
    QMenu* Ntlg_type() const { return m_typeMenu; }
    QMenu* NClient() const { return m_clientMenu; }
    QMenu* NService() const { return m_serviceMenu; }
    QMenu* NMRegion() const { return m_regionMenu; }
    QTimer* Timer1() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Handlers, reached only through the menu items, fields and timer.
    void NSendClick();
    void NRememberClick();
    void N1Click();
    void NHeaderClick();
    void TextChange();
    void Timer1Timer();
    // Leaving the address fields.
    void CB_town_ind_KeyExit();
    void E_indexExit();

    // TlgEntryHost
    bool AskDeliveryDate(QString& date) override;
    void PrintTlg(const QString& text) override;
    bool IndexHasFocus() const override;
    int SelectDestVariant(const DbQuery& query, const QString& title, int below) override;
    void applyFocus(LookupFocus focus);
    // `byClick`: the operator left the field by clicking elsewhere, where the focus stays.
    void fieldExit(QObject* field, bool byClick = false);
    bool halfFilled();
    // Escape: a telegram typed in part is closed only when the operator says so.
    void escape();

    void buildControls();
    // Keeps only what a telegram carries in the field, as it is typed or pasted.
    void guardField(QLineEdit* edit, bool oneLine);
    void guardMemo();
    void showRefusal(QWidget* field, const QString& reason);
    void pullFields();
    void pushState();
    void rebuildMenu(QMenu* menu, const std::vector<TlgMenuItem>& items, bool reacts, std::function<void(int)> click);
    void run(const std::function<void()>& handler);
    // What the form itself put into the fields keeps what the line carries, told.
    void keepLineCarried();
    void FormClose();

    TlgEntry m_entry;
    TlgFormHooks m_hooks;
    const platform::Clock& m_clock;
    int m_firstElement = 0;
    bool m_pushing = false;
    bool m_closed = false;
    bool m_sent = false;
    // Made on first use and kept, children of this window.
    THeadlineEditForm* m_headlineForm = nullptr;
    TSendDateForm* m_sendDateForm = nullptr;

    QWidget* m_headPanel = nullptr;
    QWidget* m_addressPanel = nullptr;
    QWidget* m_textPanel = nullptr;
    QLineEdit* m_head = nullptr;
    QLineEdit* m_grade = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_town = nullptr;
    QComboBox* m_province = nullptr;
    QComboBox* m_district = nullptr;
    QLineEdit* m_index = nullptr;
    QLineEdit* m_os = nullptr;
    QLabel* m_country = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_dest = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QLabel* m_signatureLabel = nullptr;
    QLineEdit* m_signature = nullptr;
    QLabel* m_panels[3] = {};
    QLabel* m_refusal = nullptr;
    bool m_guarding = false;
    QAction* m_send = nullptr;
    QAction* m_remember = nullptr;
    QAction* m_header = nullptr;
    QMenu* m_marksMenu = nullptr;
    QMenu* m_typeMenu = nullptr;
    QMenu* m_clientMenu = nullptr;
    QMenu* m_serviceMenu = nullptr;
    QMenu* m_regionMenu = nullptr;
    QAction* m_serviceAction = nullptr;
    QAction* m_regionAction = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace workstation
