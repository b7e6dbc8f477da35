/*
 * Runs a query's SQL lines on its connection through run: open keeps the whole result with its
 * first row current, while execSql keeps only the affected-row count and leaves the query closed.
 * Navigation moves a 0-based m_row and sets bof and eof so that a first, !eof, next loop reads
 * each row once. recNo and setRecNo count from 1. Each real change of row emits currentRowChanged,
 * and opening or closing an active query emits dataReset. DbField holds only a pointer to its
 * query and an index, so it reads whichever row the query stands on when asked.
 */
#include "workstation/core/db/dbquery.h"

#include "workstation/core/db/dberror.h"

namespace workstation {

QString DbField::name() const
{
    return m_query->fieldName(m_index);
}

bool DbField::isNull() const
{
    return m_query->isNull(m_index);
}

QString DbField::asString() const
{
    return m_query->value(m_index);
}

DbQuery::DbQuery(DbConnection* connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
}

void DbQuery::setSql(const QString& text)
{
    // Closing first means the rows of the old text are never shown under the new one.
    close();
    // Lines keep their '\r': a CR LF inside a literal is data and must reach the server.
    m_sql = text.split(QLatin1Char('\n'));
}

QString DbQuery::sqlText() const
{
    return m_sql.join(QLatin1Char('\n'));
}

void DbQuery::run(bool open)
{
    // Closing before executing means a throwing execute leaves the query closed and empty.
    close();
    if (!m_connection)
        throw DbError(QStringLiteral("Соединение с базой данных не задано"), 0);
    DbResult result = m_connection->execute(sqlText());
    // Kept for open and execSql alike. An execSql returns here with no result stored.
    m_rowsAffected = result.affectedRows;
    if (!open)
        return;
    m_result = std::move(result);
    m_active = true;
    m_row = 0;
    m_bof = true;
    m_eof = m_result.rows.empty();
    emit dataReset();
    // Emitted directly because close already set m_row to 0, so setRow would stay silent.
    emit currentRowChanged(m_row);
}

void DbQuery::open()
{
    run(true);
}

void DbQuery::execSql()
{
    run(false);
}

void DbQuery::close()
{
    // dataReset goes out only when rows were shown, so the close at the start of each run sends no
    // reset for an already closed query.
    const bool wasActive = m_active;
    m_active = false;
    m_result = DbResult{};
    m_row = 0;
    m_eof = m_bof = true;
    if (wasActive)
        emit dataReset();
}

void DbQuery::refresh()
{
    // On record 7 of 10 with a rerun giving 5 rows, the query ends on record 5. On an empty result
    // before, keep is 0 and the query stays on the first row.
    const int keep = recNo();
    open();
    if (keep > 0)
        setRecNo(qMin(keep, recordCount()));
}

void DbQuery::setRow(int row)
{
    if (row != m_row) {
        m_row = row;
        emit currentRowChanged(m_row);
    }
}

void DbQuery::first()
{
    setRow(0);
    m_bof = true;
    m_eof = isEmpty();
}

void DbQuery::last()
{
    setRow(qMax(0, recordCount() - 1));
    m_eof = true;
    m_bof = isEmpty();
}

void DbQuery::next()
{
    // On the last row, next leaves the row in place and only sets eof. With 3 rows, next at row 2
    // ends the loop after row 2 was read once.
    if (m_row + 1 < recordCount()) {
        setRow(m_row + 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void DbQuery::prior()
{
    // On an empty result or at row 0, only bof is set.
    if (m_row > 0 && !isEmpty()) {
        setRow(m_row - 1);
        m_eof = false;
        m_bof = false;
    } else {
        m_bof = true;
    }
}

int DbQuery::recNo() const
{
    return isEmpty() ? 0 : m_row + 1;
}

void DbQuery::setRecNo(int recNo)
{
    // Out-of-range numbers are ignored, which includes any number on an empty result.
    if (recNo < 1 || recNo > recordCount())
        return;
    setRow(recNo - 1);
    m_bof = m_eof = false;
}

QString DbQuery::fieldName(int index) const
{
    if (index < 0 || index >= fieldCount())
        return {};
    return m_result.fieldNames[size_t(index)];
}

int DbQuery::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_result.fieldNames[size_t(i)].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<DbField> DbQuery::findField(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        return std::nullopt;
    return DbField(*this, index);
}

DbField DbQuery::fieldByName(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name), 0);
    return DbField(*this, index);
}

QString DbQuery::valueAt(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return {};
    const auto& value = m_result.rows[size_t(row)][size_t(field)];
    // NULL reads as an empty string. isNullAt tells it apart.
    return value ? *value : QString();
}

bool DbQuery::isNullAt(int row, int field) const
{
    // A cell outside the result counts as NULL.
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return true;
    return !m_result.rows[size_t(row)][size_t(field)].has_value();
}

bool DbQuery::locate(const QString& fieldName, const QString& value, int options)
{
    const int field = fieldIndex(fieldName);
    if (field < 0)
        return false;
    const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = 0; row < recordCount(); ++row) {
        const QString text = valueAt(row, field);
        // PartialKey compares prefixes, so an empty value matches the first row. NULL reads as "",
        // so it matches like an empty string.
        const bool match = (options & PartialKey) ? text.startsWith(value, cs) : text.compare(value, cs) == 0;
        if (match) {
            setRecNo(row + 1);
            return true;
        }
    }
    return false;
}

} // namespace workstation
