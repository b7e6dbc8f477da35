#pragma once

#include "platform/outcome.h"
#include "workstation/core/db/dbquery.h"

#include <QString>

#include <optional>
#include <vector>

namespace platform {
class UiService;
}

namespace workstation {

class DbConnection;
class WorkJournal;

// The row of `config` as the dialog shows it.
struct ConfigTexts {
    QString organization;
    QString unit;
    QString subunit;
    QString mphonePrefix;
};

// One row of `operators`; code and section as the server gave them.
struct OperatorRow {
    int id = 0;
    QString operCode;
    QString name;
    QString cashSection;
};

// The workplace row joined with its chosen operator.
struct WorkplaceRow {
    int depart = 0;
    int number = 0;
    QString name;
    QString address;
    int operId = 0;
    QString operCode;
    QString operName;
    QString operD; // "DD.MM.YYYY"
    int receiptNumber = 0;
    QString cashOperPassword;
    int cashOperNumber = 0;
    int printerType = 0;
    int printerIndex = 0;
    QString fontName;
    int fontSize = 0;
};

// What Refresh read. A failed read leaves what was read before it.
struct WorkplaceSnapshot {
    std::optional<ConfigTexts> config;
    std::vector<OperatorRow> operators;
    std::optional<WorkplaceRow> workplace;
    bool failed = false;
};

// The dialog's controls as they are saved.
struct WorkplaceEntries {
    QString name;
    QString address;
    int operId = 0;
    QString cashOperPassword;
    int cashOperNumberIndex = -1; // combo item, -1 without selection
    QString cashOperNumberText;
    int printerTypeIndex = -1;
    int printerIndex = -1;
    QString fontName;
    int fontSize = 0;
    ConfigTexts config;
};

// The statements of the workplace settings dialog over the main connection: the
// workplace row, `config`, the operators and the operator's choice.
class WorkplaceConfig {
public:
    WorkplaceConfig(platform::UiService& ui, DbConnection& connection, WorkJournal& journal, int depart, int number);

    int Depart() const { return m_depart; }
    int Number() const { return m_number; }
    WorkJournal& Journal() const { return m_journal; }

    // Reads `config`, `operators` and the workplace row; a failure shows the box
    // "Не могу произвести выборку из БД".
    WorkplaceSnapshot Refresh();

    // Writes the workplace row and `config` (the row is added first when the
    // snapshot had none, and so is a `config` row). True when every write went
    // through; otherwise journalled and boxed.
    [[nodiscard]] bool SaveConfig(const WorkplaceEntries& entries, const WorkplaceSnapshot& read);

    // The operator dialog's "Выполнить": id 0 adds one. Whole numbers; empty reads 0.
    // When it was not written: journalled and boxed, and the reason (the server's,
    // or the field that holds no number) for the dialog that stays open.
    platform::Outcome WriteOperator(int id, const QString& name, const QString& operCode, const QString& cashSection);
    // Asks first; an id of 0 deletes nothing and says so.
    enum class Deletion { Cancelled, NoneChosen, Deleted, Failed };
    Deletion DeleteOperator(const OperatorRow& row);

    // The chosen operator and the time of the choice into the workplace row (added
    // when the snapshot had none). False when the update failed.
    [[nodiscard]] bool StoreOperator(int operId, const WorkplaceSnapshot& read);

    // The statements, for the journal and the tests.
    QString WorkplaceUpdateSql(const WorkplaceEntries& entries) const;
    QString ConfigUpdateSql(const ConfigTexts& config) const;
    QString OperatorReplaceSql(int id, const QString& name, int operCode, int cashSection) const;

private:
    QString quoted(const QString& text) const;
    [[nodiscard]] bool exec(const QString& sql);
    void insertWorkplaceRow();

    platform::UiService& m_ui;
    DbConnection& m_connection;
    WorkJournal& m_journal;
    int m_depart;
    int m_number;
    DbQuery m_query;
};

// A whole number as typed into a number field: empty reads 0, anything else that
// is not a whole number is refused.
std::optional<int> WholeNumberEmptyAsZero(const QString& text);

} // namespace workstation
