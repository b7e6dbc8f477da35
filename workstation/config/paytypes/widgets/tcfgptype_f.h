#pragma once

#include "workstation/config/paytypes/paytypesql.h"
#include "workstation/config/paytypes/widgets/dialogrunner.h"
#include "workstation/core/db/cachedtablemodel.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/forms/widgets/tbaseform.h"

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace workstation {

class AdminMode;
class DbConnection;
class PaytypeList;
class TmyCheckBox;
class WorkJournal;

// What the payment-type editor works with.
struct PaytypeEditorServices {
    DbConnection& connection;
    WorkJournal& journal;
    AdminMode& admin;
    PaytypeList& list;
    DbQuery* serviceQuery = nullptr; // the main window's payment types, refreshed after a save
    DialogRunner runDialog = RunDialogModal;
};

// The payment-type editor: adds, edits or shows one row of paytypes with its
// flags, nominals, sub-types and field scripts.
class TcfgPtype_f : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    // The seven flag chains, one per mask column.
    enum Chain { Receive, Refund, AccountInput, PhoneInput, AttrInput, PaySources, NdsInput, kChainCount };

    TcfgPtype_f(FormServices& forms, QWidget* owner, PaytypeEditorServices services);
    ~TcfgPtype_f() override;

    int ShowAdd();
    int ShowEdit();
    int ShowView();

    void CreateCheckBoxes();
    bool PreRead();
    void Read();
    void Read_1();
    void Read_2();
    void Read_3();
    bool Replace();
    // Why the typed price or counts cannot be saved (one line each); empty when they can.
    QString TypedNumbersProblem() const;
    void SelectSubTypes(const QString& code);
    void SetScriptButtons();
    void GetVendorCodeText(QString& text) const;

    bool AddMode() const { return m_add; }
    TmyCheckBox* FirstBox(Chain chain) const { return m_chains[size_t(chain)]; }
    QGroupBox* ChainGroup(Chain chain) const { return m_groups[size_t(chain)]; }
    // Controls, by the column they stand for.
    QLineEdit* Edit(const QString& column) const;
    QCheckBox* Check(const QString& column) const;
    QComboBox* Vendor() const { return m_vendor; }
    QComboBox* Unit() const { return m_unit; }
    QComboBox* CheckType() const { return m_checkType; }
    QTabWidget* Pages() const { return m_pages; }
    QPushButton* OkButton() const { return m_okBtn; }
    QPushButton* CancelButton() const { return m_cancelBtn; }
    QPushButton* AddNominalButton() const { return m_addNominal; }
    QPushButton* EditNominalButton() const { return m_editNominal; }
    QPushButton* DelNominalButton() const { return m_delNominal; }
    QPushButton* AddSubTypeButton() const { return m_addSub; }
    QPushButton* DelSubTypeButton() const { return m_delSub; }
    QPushButton* AddScriptButton() const { return m_addScript; }
    QPushButton* EditScriptButton() const { return m_editScript; }
    QPushButton* DelScriptButton() const { return m_delScript; }
    DbQuery& Nominals() { return m_nominals; }
    DbQuery& AvailableTypes() { return m_available; }
    DbQuery& SubTypes() { return m_entering; }
    CachedTableModel& ScriptRows() { return m_scriptRows; }
    QTableView* ScriptGrid() const { return m_scriptGrid; }

private:
    // The buttons' handlers, reached only through the buttons.
    void OKBtnClick();
    void B_AddNominalClick();
    void B_EditNominalClick();
    void B_DelNominalClick();
    void SPB_addSubTypeClick();
    void SPB_delSubTypeClick();
    void B_add_paytype_scriptClick();
    void B_edit_paytype_scriptClick();
    void B_del_paytype_scriptClick();

    // The price and count fields, each with its reading.
    struct TypedNumberField {
        QString column;
        std::function<TypedField(const QString&)> read;
    };
    std::vector<TypedNumberField> typedNumberFields() const;
    // The value a typed number field stores (checked by TypedNumbersProblem first).
    int typedNumber(const QString& column) const;
    void buildLayout();
    QWidget* buildGeneralPage();
    QWidget* buildFieldsPage();
    QWidget* buildCostPage();
    QWidget* buildSubTypesPage();
    QWidget* buildScriptsPage();
    QLineEdit* addEdit(QWidget* parent, const QString& column, int maxLength = 0);
    QCheckBox* addCheck(QWidget* parent, const QString& column, const QString& caption);
    void setNominalButtons(bool enabled);
    void prepareEdit(bool view);
    void refreshSubTypes();
    int currentScriptRow() const;
    void warn(const QString& text);
    QString codeText() const;

    PaytypeEditorServices m_services;
    bool m_add = false;
    DbQuery m_query1;    // the loaded row, and the statements
    DbQuery m_reference; // the reference lists
    DbQuery m_nominals;  // the type's nominals
    DbQuery m_flagRows;  // rows of the flag chains
    DbQuery m_scripts;   // every script, for the field-script rows
    DbQuery m_available; // types that can become sub-types
    DbQuery m_entering;  // the sub-types
    CachedTableModel m_scriptRows;
    QHash<QString, QString> m_scriptNames; // number to comment
    std::array<TmyCheckBox*, kChainCount> m_chains{};
    std::array<QGroupBox*, kChainCount> m_groups{};

    QTabWidget* m_pages = nullptr;
    QComboBox* m_vendor = nullptr;
    QComboBox* m_unit = nullptr;
    QComboBox* m_checkType = nullptr;
    QTableView* m_nominalGrid = nullptr;
    QTableView* m_availableGrid = nullptr;
    QTableView* m_enteringGrid = nullptr;
    QTableView* m_scriptGrid = nullptr;
    QPushButton* m_okBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
    QPushButton* m_addNominal = nullptr;
    QPushButton* m_editNominal = nullptr;
    QPushButton* m_delNominal = nullptr;
    QPushButton* m_addSub = nullptr;
    QPushButton* m_delSub = nullptr;
    QPushButton* m_addScript = nullptr;
    QPushButton* m_editScript = nullptr;
    QPushButton* m_delScript = nullptr;
};

} // namespace workstation
