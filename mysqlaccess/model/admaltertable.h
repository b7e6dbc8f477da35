#pragma once

#include "mysqlaccess/model/admtables.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

namespace mysqlaccess {

class TMySQLServer;

// Builds one CREATE TABLE or ALTER TABLE statement for a table from the columns,
// indexes and options the caller puts in, lets OnPreview show, edit or cancel it,
// and runs it on the table's database connection.
class TAdmAlterTable {
public:
    explicit TAdmAlterTable(TAdmTable* table);

    QStringList SQL;
    TAdmFields AddFields;
    TAdmFields ChangeFields;
    TAdmFields DropFields;
    TAdmIndexes AddIndexes;
    QStringList DropIndexes;
    TAdmTable* Table = nullptr;
    // Called with the finished lines; may replace them; Continue true runs them.
    std::function<void(QStringList& lines, bool& Continue)> OnPreview;
    // Set: the comment the table gets, an empty one clearing it; unset: left as it is.
    std::optional<QString> Comment;
    // Empty: the engine stays (naming it again would rebuild the whole table).
    QString TableType;
    QString AutoIncrement;
    QString Checksum;
    QString DelayKeyWrite;

    // True when the statement ran or there was nothing to do.
    bool CreateTable();
    bool AlterTable();

    // The statements' lines without running them; empty when there is nothing to do.
    QStringList BuildCreate();
    QStringList BuildAlter();

    // What the changes will alter in the stored values that the server says nothing
    // of (a time type given fewer digits of a second cuts the rest silently): how
    // many values of which column, counted in the table now; empty when none.
    // Raises when the table cannot be read.
    QString SilentlyAlteredValues() const;

private:
    TMySQLServer* server() const;
    quint32 intVer() const;
    QString quote(const QString& name) const;
    QString escape(const QString& text) const;
    QString serverExpression(const QString& expression) const;
    QString columnText(const TAdmField& field, const QString& prefix) const;
    QString changeColumnText(const TAdmField& field) const;
    QString typeText(const TAdmField& field) const;
    QString indexText(const TAdmIndex& index, bool add) const;
    QStringList optionLines() const;
    QHash<QString, QString> renamedColumns() const;
    void refuseDroppingNamedColumns() const;
    void refuseChecksNamingAbsentColumns() const;
    bool run();

    // Old name (ColumnKey) to new name of every column the statement renames: a kept
    // CHECK names the columns as they were, the server reads them as they become.
    QHash<QString, QString> m_renames;
};

// True for a default the server computes (current_timestamp with any precision),
// written without quotes.
bool IsTimestampDefault(const QString& text);
// Letters, digits and underscores only: what a table type or collation may be.
bool IsPlainWord(const QString& text);

} // namespace mysqlaccess
