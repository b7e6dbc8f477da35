#pragma once

#include "workstation/config/workplace/operatorchoice.h"
#include "workstation/config/workplace/widgets/taddoperdlg.h"
#include "workstation/config/workplace/workplaceconfig.h"
#include "workstation/core/forms/widgets/tbaseform.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace workstation {

// "Настройки рабочего места": the workplace row, the organisation's names, the
// operators, the printer and the font; and the choice of the shift's operator.
// Outside administrator mode only the operator choice and the shift opening work.
class TRMConfigForm : public QDialog, public TBaseForm, private OperatorChoiceView {
    Q_OBJECT
public:
    // Ends without OK or Cancel: the shift could not be changed.
    static constexpr int kClosed = 2;

    struct Services {
        DbConnection& connection;
        WorkJournal& journal;
        OperatorChoiceHost& host;
        int depart = 0;
        int number = 0;
        bool adminMode = false;
        QStringList printers;       // the computer's printers, in order
        TAddOperDlg::Runner runner; // empty: exec()
    };

    TRMConfigForm(FormServices& forms, Services services, QWidget* owner = nullptr);
    ~TRMConfigForm() override;

    void FormCreate();
    void SetEnables();
    void Refresh();
    void SaveConfig();

    // The check box "не использовать ККМ".
    QCheckBox* NoCash() const { return m_noCash; }
    QComboBox* OperatorCombo() const { return m_comboOperId; }
    QTableWidget* OperatorsGrid() const { return m_operatorsGrid; }
    QComboBox* CashOperNumber() const { return m_cashOperNumber; }
    QComboBox* PrinterType() const { return m_printerType; }
    QComboBox* PrinterIndex() const { return m_printerIndex; }
    QFontComboBox* FontCombo() const { return m_cbFont; }
    QSpinBox* FontSize() const { return m_eFontSize; }
    QLineEdit* Field(const QString& objectName) const;
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* OpenShiftButton() const { return m_openShift; }
    QPushButton* OperatorButton(int index) const { return m_operButtons[index]; }
    QTabWidget* Pages() const { return m_pages; }
    QLabel* WaitingLabel() const { return m_waiting; }
    const WorkplaceSnapshot& LastRead() const { return m_read; }

private:
    // The buttons' handlers, reached only through the buttons.
    void OkClick();
    void BitBtn2Click();
    void OperAddClick();
    void OperEditClick();
    void OperDeleteClick();
    void B_SmenaOpenClick();

    void ShowWaiting() override;
    void Show(const WorkplaceSnapshot& read) override;
    void fillOperators(const std::vector<OperatorRow>& operators);
    void rereadOperators();
    void EditRecord();
    std::optional<OperatorRow> currentOperator() const;
    WorkplaceEntries entries() const;
    void applyFont();
    void CBSelect_1(QComboBox* combo);
    void printer_typeSelect();

    Services m_services;
    WorkplaceConfig m_config;
    WorkplaceSnapshot m_read;
    std::unique_ptr<TAddOperDlg> m_operatorDialog;
    QTabWidget* m_pages;
    QLabel* m_waiting;
    QComboBox* m_comboOperId;
    QGroupBox* m_operatorsGroup;
    QTableWidget* m_operatorsGrid;
    QPushButton* m_operButtons[3];
    QGroupBox* m_workplaceGroup;
    QGroupBox* m_organisationGroup;
    QWidget* m_otherPage;
    QComboBox* m_cashOperNumber;
    QComboBox* m_printerType;
    QComboBox* m_printerIndex;
    QFontComboBox* m_cbFont;
    QSpinBox* m_eFontSize;
    QLineEdit* m_cashOperPassword;
    QCheckBox* m_noCash;
    QComboBox* m_cashSection;
    QPushButton* m_save;
    QPushButton* m_openShift;
    QPushButton* m_cancel;
    bool m_filling = false;
};

} // namespace workstation
