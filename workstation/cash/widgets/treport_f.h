#pragma once

#include "workstation/cash/report/shiftreportmaker.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/forms/widgets/tbaseform.h"

#include <QDialog>

#include <array>
#include <map>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace workstation {

class CashSubsystem;
class WorkJournal;

// "Просмотр отчета за смену": a day's shift, one of its documents as text, saved
// or printed; and the grouping of each pay type in the MC-12 (`detail_list`),
// whose edits wait for "Сформировать".
class TReport_f : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    TReport_f(FormServices& forms, CashSubsystem& cash, DbConnection& connection, QWidget* owner = nullptr);

    QDateEdit* oper_d() const { return m_date; }
    QComboBox* CB_Smena() const { return m_shifts; }
    QCheckBox* CB_OperByDay() const { return m_operByDay; }
    QCheckBox* CB_UseBackup() const { return m_useBackup; }
    QListWidget* LB_Backups() const { return m_backups; }
    QRadioButton* Radio(int index) const { return m_radios[size_t(index)]; }
    QPushButton* BCreate() const { return m_create; }
    QTableWidget* DetailGrid() const { return m_details; }
    QPlainTextEdit* Memo1() const { return m_memo; }
    QTabWidget* Pages() const { return m_pages; }

private:
    // The buttons' handlers, reached only through the buttons.
    void BCreateClick();
    // Tells the operator the file and the cause when it cannot be written.
    platform::Outcome SaveTo(const QString& path);
    // The print routine; journal "Отчет напечатан" or "Ошибка печати отчета".
    bool BPrintClick();
    void Refresh();
    void ReloadShiftList();
    void UpdateCreate();
    void ApplyBackups();
    void LoadDetails();
    void MakeOperatorReportClick(int shiftNumber, const QDate& day);
    [[nodiscard]] bool WriteDetails();
    bool PrintReport();

    CashSubsystem& m_cash;
    DbConnection& m_connection;
    WorkJournal& m_journal;
    ShiftReportMaker m_maker;
    bool m_shiftListOpen = false;
    bool m_detailsOpen = false;
    std::map<int, int> m_heldGroupings; // code -> show_expand_nominal, until "Сформировать"
    QString m_detailsError;             // the server's text of the last failed WriteDetails
    QTabWidget* m_pages;
    QCheckBox* m_useBackup;
    QWidget* m_backupPanel;
    QListWidget* m_backups;
    QDateEdit* m_date;
    QCheckBox* m_operByDay;
    QComboBox* m_shifts;
    std::array<QRadioButton*, 5> m_radios{};
    QPushButton* m_create;
    QTableWidget* m_details;
    QPlainTextEdit* m_memo;
};

} // namespace workstation
