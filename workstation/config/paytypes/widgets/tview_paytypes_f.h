#pragma once

#include "workstation/config/paytypes/paytypelist.h"
#include "workstation/config/paytypes/widgets/dialogrunner.h"
#include "workstation/core/forms/widgets/tbaseform.h"

#include <QWidget>

class QPushButton;
class QTableView;

namespace workstation {

class AdminMode;
class DbConnection;
class DbQuery;
class QueryGridModel;
class WorkJournal;

struct PaytypeListServices {
    DbConnection& connection;
    WorkJournal& journal;
    AdminMode& admin;
    DbQuery* serviceQuery = nullptr; // the main window's payment types
    DialogRunner runDialog = RunDialogModal;
    // Kept by the menu, so that the list opens again on the row it was left at.
    std::shared_ptr<PaytypesRememberedRow> rememberedRow = std::make_shared<PaytypesRememberedRow>();
};

// "Типы платежей": every payment type with its main settings, in the order of
// significance, which the move buttons change; opens the editor and deletes types.
class Tview_paytypes_f : public QWidget, public TBaseForm {
    Q_OBJECT
public:
    Tview_paytypes_f(FormServices& forms, QWidget* parent, PaytypeListServices services);
    ~Tview_paytypes_f() override;

    PaytypeList& List() { return m_list; }
    QTableView* Grid() const { return m_grid; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DeleteButton() const { return m_delete; }

    // Buttons by administrator mode, renumbering, and the list read again.
    void FormActivate();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The buttons', titles' and menu's handlers, reached only through them.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void BPayTypeUpClick() { move(PaytypeList::kUp); }
    void BPayTypeDownClick() { move(PaytypeList::kDown); }
    void Button4Click() { move(PaytypeList::kTop); }
    void Button5Click() { move(PaytypeList::kBottom); }
    void DBGridEh1TitleClick(int column);
    void NCloseClick();

    void runEditor(bool add);
    void move(int step);

    PaytypeListServices m_services;
    PaytypeList m_list;
    QTableView* m_grid;
    QueryGridModel* m_model;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
};

} // namespace workstation
