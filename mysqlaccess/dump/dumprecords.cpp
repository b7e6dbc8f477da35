// A table's rows as INSERT statements: read with one streaming select, written a
// statement at a time, in groups of kGroupRows rows.
#include "mysqlaccess/dump/mysqldump.h"

#include "mysqlaccess/dump/readahead.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/utils/backslashtext.h"
#include "mysqlaccess/utils/mysqlstrutils.h"

#include <utility>

namespace mysqlaccess {
namespace {

constexpr int kProgressEveryRows = 200;
// A row's text is never shorter than this for a NULL: "null,".
constexpr qsizetype kNullTextBytes = 5;
// The room a statement's end takes beyond its rows: the last comma made ";" and a line end.
constexpr qsizetype kStatementEndBytes = 4;

} // namespace

// The rows of one table as they are read and written: the current row's text, the
// extended statement being built, and the read ahead of large rows.
class TMySQLDump::TableRows {
public:
    TableRows(TMySQLDump& dump, const QString& table, const RowSource& source, TMySQLRowReader& reader, bool binary, bool delayed,
              bool keyOrder);

    // The current row into the script: a statement of its own, or a line of the
    // extended statement being built.
    void write();
    // The extended statement being built goes to the statement list.
    void closeStatement();
    // The current row is passed: read ahead where its large values ask for it.
    void passRow();

private:
    // "(v1,v2,...)" of the current row.
    void appendRow(QByteArray& out) const;
    // No row's text is shorter: each value takes at least its bytes and a comma (a
    // FLOAT read as a double may come out shorter).
    qsizetype shortestRowText() const;
    // Whether the current row's value of a column is its ENUM's error value.
    bool errorValue(int column) const;
    // The warning each ENUM error value of the current row, row `row` of its
    // statement, loads with.
    void addErrorValueWarnings(QSet<QString>& into, int row) const;
    // A row statement added to the list, with the warnings its ENUM error values load with.
    void rowStatementAdded(QSet<QString> errorWarnings);
    bool single(int column) const
    {
        return !m_binary && size_t(column) < m_source.singles.size() && m_source.singles[size_t(column)];
    }

    TMySQLDump& m_dump;
    const QString& m_table;
    const RowSource& m_source;
    TMySQLRowReader& m_reader;
    const bool m_binary;
    const bool m_extended;
    const QByteArray m_head;
    const std::vector<ColumnInfo>& m_columns;
    // The values' columns; the bytes of some of them follow (ownBytesCharsets).
    const int m_columnCount;
    std::vector<int> m_ownBytesColumn;
    std::vector<int> m_errorFlagColumn;
    const qsizetype m_statementCapacity;
    // The extended statement being built: the engine's buffer, kept from table to table.
    QByteArray& m_statement;
    int m_statementLines = 0;
    QSet<QString> m_statementErrorWarnings;
    QByteArray m_row;
    // Rows with large values are read ahead on other connections once the first comes.
    TableReadAhead::Columns m_ahead;
    std::unique_ptr<TableReadAhead> m_readAhead;
    qint64 m_rowsRead = 0;
};

TMySQLDump::TableRows::TableRows(TMySQLDump& dump, const QString& table, const RowSource& source, TMySQLRowReader& reader,
                                 bool binary, bool delayed, bool keyOrder)
    : m_dump(dump)
    , m_table(table)
    , m_source(source)
    , m_reader(reader)
    , m_binary(binary)
    , m_extended(dump.has(toExtendedInsert))
    , m_head(dump.insertHead(table, source, delayed))
    , m_columns(reader.Columns())
    , m_columnCount(int(source.names.size()))
    , m_ownBytesColumn(size_t(m_columnCount), -1)
    , m_errorFlagColumn(size_t(m_columnCount), -1)
    , m_statementCapacity(kMaxStatementBytes + m_head.size() + 64)
    , m_statement(dump.m_statementBuffer)
{
    int next = m_columnCount;
    for (int i = 0; i < m_columnCount && i < source.ownBytesCharsets.size(); ++i)
        if (!source.ownBytesCharsets[i].isEmpty())
            m_ownBytesColumn[size_t(i)] = next++;
    for (int i = 0; i < m_columnCount && size_t(i) < source.errorValueFlagged.size(); ++i)
        if (source.errorValueFlagged[size_t(i)])
            m_errorFlagColumn[size_t(i)] = next++;
    // An extended statement is built as one text (its lines joined by CR LF) and
    // goes to the statement list when it is complete, so the engine's spill check
    // bounds the memory whatever the size of the rows. The buffer is kept from
    // statement to statement (a fresh large one would be grown and faulted in page
    // by page each time): once the list is spilled, it is free to be used again.
    m_statement.resize(0);
    if (m_extended && m_statement.capacity() < m_statementCapacity)
        m_statement.reserve(m_statementCapacity);
    if (!source.partial && m_columns.size() == size_t(m_columnCount) && keyOrder && !dump.m_source->DatabaseName().isEmpty())
        m_ahead = TableReadAhead::Choose(m_columns);
}

void TMySQLDump::TableRows::appendRow(QByteArray& out) const
{
    out += '(';
    for (int i = 0; i < m_columnCount; ++i) {
        const QByteArrayView raw = m_reader.Raw(i);
        const int own = m_ownBytesColumn[size_t(i)];
        if (m_reader.IsNull(i)) {
            m_dump.FieldValueText(out, m_columns[size_t(i)], nullptr, 0);
        } else if (m_errorFlagColumn[size_t(i)] >= 0 && errorValue(i)) {
            // Its '' would load as the member '': by its number it loads as the error value.
            out += "0,";
        } else if (own >= 0 && !m_reader.IsNull(own)) {
            OwnCharsetValueText(out, m_source.ownBytesCharsets[i], m_reader.Raw(own));
        } else if (single(i)) {
            const QByteArray text = ShortestFloatText(raw);
            m_dump.FieldValueText(out, m_columns[size_t(i)], text.constData(), static_cast<unsigned long>(text.size()));
        } else {
            m_dump.FieldValueText(out, m_columns[size_t(i)], raw.data(), static_cast<unsigned long>(raw.size()));
        }
    }
    if (out.endsWith(','))
        out.chop(1);
    out += ')';
}

qsizetype TMySQLDump::TableRows::shortestRowText() const
{
    qsizetype size = 1;
    for (int i = 0; i < m_columnCount; ++i)
        size += m_reader.IsNull(i) ? kNullTextBytes : (single(i) ? 0 : m_reader.Raw(i).size()) + 1;
    return size;
}

bool TMySQLDump::TableRows::errorValue(int column) const
{
    if (m_reader.IsNull(column) || !m_reader.Raw(column).isEmpty())
        return false;
    if (m_source.emptyErrorValue[size_t(column)])
        return true;
    const int flag = m_errorFlagColumn[size_t(column)];
    return flag >= 0 && !m_reader.IsNull(flag) && m_reader.Raw(flag) == "1";
}

void TMySQLDump::TableRows::addErrorValueWarnings(QSet<QString>& into, int row) const
{
    for (int i = 0; i < m_columnCount; ++i)
        if (errorValue(i))
            into.insert(QStringLiteral("Data truncated for column '%1' at row %2").arg(m_source.names[i]).arg(row));
}

void TMySQLDump::TableRows::rowStatementAdded(QSet<QString> errorWarnings)
{
    if (!errorWarnings.isEmpty())
        m_dump.m_errorValueWarnings.insert(m_dump.m_rowStatementsWritten, std::move(errorWarnings));
    ++m_dump.m_rowStatementsWritten;
}

void TMySQLDump::TableRows::closeStatement()
{
    if (m_statementLines == 0)
        return;
    rowStatementAdded(std::exchange(m_statementErrorWarnings, {}));
    m_statement.chop(1);
    m_statement += ';';
    m_dump.beginUpdate();
    // A small statement goes as a copy, so the buffer (and its pages) serve the
    // next table too; a large one is handed over whole rather than copied.
    if (m_statement.size() < kSmallStatementBytes)
        m_dump.add(QByteArray(m_statement.constData(), m_statement.size()), m_statementLines);
    else
        m_dump.add(m_statement, m_statementLines);
    m_dump.endUpdate();
    if (m_statement.isDetached()) {
        m_statement.resize(0);
    } else {
        m_statement = QByteArray();
        m_statement.reserve(m_statementCapacity);
    }
    m_statementLines = 0;
}

void TMySQLDump::TableRows::write()
{
    if (!m_extended) {
        m_row.resize(0);
        m_row += m_head;
        appendRow(m_row);
        m_row += " ;";
        m_dump.beginUpdate();
        m_dump.add(m_row);
        m_dump.endUpdate();
        QSet<QString> warnings;
        addErrorValueWarnings(warnings, 1);
        rowStatementAdded(std::move(warnings));
        return;
    }
    // A statement stays within the packet size every server accepts. The row is
    // written straight into it: closed first when the row cannot fit (every large
    // BLOB row), moved to the next statement in the rare case that only its text
    // shows it does not.
    if (m_statementLines > 0 && m_statement.size() + shortestRowText() + kStatementEndBytes > kMaxStatementBytes)
        closeStatement();
    if (m_statementLines == 0) {
        m_statement += m_head;
        m_statementLines = 1;
    }
    const qsizetype rowStart = m_statement.size();
    m_statement += "\r\n";
    appendRow(m_statement);
    if (m_statementLines > 1 && m_statement.size() - 2 + kStatementEndBytes > kMaxStatementBytes) {
        const QByteArray text = m_statement.sliced(rowStart);
        m_statement.truncate(rowStart);
        closeStatement();
        m_statement += m_head;
        m_statementLines = 1;
        m_statement += text;
    }
    m_statement += ',';
    // The statement's first line is its head: this row is its row m_statementLines.
    addErrorValueWarnings(m_statementErrorWarnings, m_statementLines);
    ++m_statementLines;
}

void TMySQLDump::TableRows::passRow()
{
    ++m_rowsRead;
    if (m_ahead.key < 0)
        return;
    qint64 bytes = 0;
    for (const int i : m_ahead.values)
        bytes += m_reader.Raw(i).size();
    if (m_readAhead) {
        m_readAhead->Passed(m_rowsRead, bytes);
        return;
    }
    if (bytes < TableReadAhead::kLargeRowBytes)
        return;
    const QByteArray key = m_reader.Raw(m_ahead.key).toByteArray();
    if (!TableReadAhead::IsIntegerText(key))
        return;
    TMySQLServer& source = *m_dump.m_source;
    QByteArrayList values;
    for (const int i : m_ahead.values)
        values << source.encode(m_dump.sourceQuoted(m_source.names[i]));
    m_readAhead = std::make_unique<TableReadAhead>(
        source, source.encode(m_dump.sourceQuoted(source.DatabaseName()) + QLatin1Char('.') + m_dump.sourceQuoted(m_table)),
        source.encode(m_dump.sourceQuoted(m_source.names[m_ahead.key])), values, m_rowsRead, key);
    m_readAhead->Passed(m_rowsRead, bytes);
}

void TMySQLDump::addRecordsHead(const QString& table, bool any, const QString& lock)
{
    beginUpdate();
    add(CommentLine);
    add(FormatText(any ? RecordsComment : NoRecordsComment, {BackslashEscaped(table)}));
    add(CommentLine);
    add(QString());
    if (any) {
        if (!lock.isEmpty())
            add(QStringLiteral("lock tables ") + lock + QStringLiteral(" ;"));
        add(QString());
    }
    endUpdate();
}

QString TMySQLDump::recordsLock(const QString& table)
{
    if (!has(toLockTables))
        return {};
    // The sequences its defaults take are locked with it: the server refuses the
    // rows otherwise.
    QString locks = quoted(table) + QStringLiteral(" write");
    for (const QString& sequence : sequencesTaken(table))
        locks += QStringLiteral(", ") + sequence + QStringLiteral(" write");
    return locks;
}

void TMySQLDump::DumpRecords(const QString& table)
{
    const QString groupSize = QString::number(kGroupRows);
    int batch = 1;
    const auto progressText = [&] {
        return FormatText(RecordsProgress, {BackslashEscaped(table), groupSize, QString::number(batch)});
    };
    // Asked before the rows stream, since the connection is busy while they do.
    const bool delayed = !m_delayedWord.isEmpty() && !has(toLockTables) && acceptsDelayed(table);
    const QString lock = recordsLock(table);
    // Large rows are read ahead only where "select *" reads in key order, as InnoDB
    // does (other engines read in the order of their data file).
    const bool keyOrder = databaseFacts().status.value(table).engine.compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) == 0;
    const RowSource source = rowSource(table);

    Progress(progressText(), 0, 0);
    TMySQLRowReader reader(*m_source);
    const bool binary = reader.OpenBinary(source.binarySelect);
    if (!binary)
        reader.Open(source.select);
    const bool any = reader.Next();
    addRecordsHead(table, any, lock);
    if (!any)
        return;
    Progress(progressText(), kGroupRows, 0);

    // Into a table of the target's own, the computed columns may be plain ones
    // there, which the rows leave at their defaults.
    const QStringList leftOut
        = has(toDumpToServer) && !has(toCreateTables) ? plainOnTarget(table, source.generated) : QStringList();
    unsigned rowsWritten = 0;
    const qint64 statementsBefore = m_rowStatementsWritten;
    TableRows rows(*this, table, source, reader, binary, delayed, keyOrder);
    for (;;) {
        int rowsOfBatch = 0;
        do {
            ++rowsOfBatch;
            ++rowsWritten;
            rows.passRow();
            if (m_pumpMessages && rowsOfBatch % kProgressEveryRows == 0) {
                Progress(progressText(), kGroupRows, rowsOfBatch);
                pump();
            }
            if (Stop && CheckStop())
                return;
            rows.write();
        } while (rowsOfBatch < kGroupRows && reader.Next());
        rows.closeStatement();
        Progress(progressText(), rowsOfBatch, rowsOfBatch);
        pump();
        ++batch;
        Progress(progressText(), 0, 0);
        if (rowsOfBatch < kGroupRows || !reader.Next())
            break;
    }
    if (!leftOut.isEmpty()) {
        ChangedStatements += decltype(ChangedStatements)(m_rowStatementsWritten - statementsBefore);
        TargetChanges.add({unsigned(leftOut.size()) * rowsWritten,
                           QStringLiteral("the computed column %1 of %2 left out").arg(leftOut.first(), table)});
    }
    if (has(toLockTables)) {
        beginUpdate();
        add(QStringLiteral("unlock tables ;"));
        endUpdate();
    }
}

} // namespace mysqlaccess
