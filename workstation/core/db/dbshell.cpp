#include "workstation/core/db/dbshell.h"

#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"

#include <exception>

namespace workstation {

namespace {

const QString kNoDataset = QStringLiteral("Набор данных не задан");

// A piece ended by ';' runs only above this length, the final piece from it on.
constexpr qsizetype kShortPiece = 3;

class WaitCursorScope {
public:
    explicit WaitCursorScope(SqlWaitCursor* cursor)
        : m_cursor(cursor)
    {
        if (m_cursor)
            m_cursor->show();
    }
    ~WaitCursorScope()
    {
        if (m_cursor)
            m_cursor->restore();
    }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    SqlWaitCursor* m_cursor;
};

// Runs one statement; the error text of a failure, or nothing.
std::optional<QString> runPiece(DbQuery& query, const QString& piece, bool open)
{
    try {
        query.close();
        query.sql().clear();
        query.sql().append(piece);
        if (open)
            query.open();
        else
            query.execSql();
        return std::nullopt;
    } catch (const DbError& e) {
        // One pass: a "%2" in the server's message (it quotes the statement) is text.
        return QStringLiteral("Ошибка '%1' с кодом %2").arg(e.message(), QString::number(e.code()));
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

const DbQuery* activeQuery(const DbQuery* dataset)
{
    return dataset && dataset->active() ? dataset : nullptr;
}

} // namespace

SqlPieces splitSqlText(const QString& text)
{
    SqlPieces pieces;
    QChar quote; // the quote of the literal we are in, or none
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                ++i; // the escaped character is data
            else if (c == quote) {
                if (i + 1 < n && text[i + 1] == quote)
                    ++i; // a doubled quote is data
                else
                    quote = QChar();
            }
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char(';')) {
            pieces.ended.push_back(text.mid(start, i - start));
            start = i + 1;
        }
    }
    if (start < n || pieces.ended.empty())
        pieces.tail = text.mid(start);
    return pieces;
}

QString DbLastError(const DbQuery* dataset)
{
    return dataset ? dataset->shellError() : kNoDataset;
}

int DbExecSQL(DbQuery* dataset, const QString& sql, int open, int wait)
{
    if (dataset)
        dataset->setShellError(QString());
    if (sql.size() <= kShortPiece)
        return 0;
    if (!dataset)
        return 1;
    const WaitCursorScope cursor(wait != 0 && dataset->connection() ? dataset->connection()->waitCursor() : nullptr);
    dataset->close();

    bool failed = false;
    auto run = [&](const QString& piece) {
        if (auto error = runPiece(*dataset, piece, open != 0)) {
            failed = true;
            dataset->setShellError(*error);
        }
    };
    const SqlPieces pieces = splitSqlText(sql);
    for (const QString& piece : pieces.ended) {
        if (piece.size() > kShortPiece)
            run(piece);
    }
    // A short tail (the line break after a final ';') runs nothing and leaves the
    // rows of the statement before it in the dataset.
    if (pieces.tail && pieces.tail->size() >= kShortPiece)
        run(*pieces.tail);
    return failed ? 1 : 0;
}

QString DbGetString(const DbQuery* dataset, const QString& fieldName)
{
    const DbQuery* query = activeQuery(dataset);
    return query ? query->value(fieldName) : QString();
}

int DbGetInt(const DbQuery* dataset, const QString& fieldName, int* error)
{
    const DbQuery* query = activeQuery(dataset);
    bool ok = false;
    int value = 0;
    if (query && query->fieldIndex(fieldName) >= 0)
        value = query->value(fieldName).toInt(&ok, 10);
    if (!ok) {
        if (error)
            *error = 1;
        return 0;
    }
    return value;
}

double DbGetFloat(const DbQuery* dataset, const QString& fieldName)
{
    const DbQuery* query = activeQuery(dataset);
    if (!query || query->fieldIndex(fieldName) < 0)
        return 0;
    bool ok = false;
    const double value = query->value(fieldName).toDouble(&ok);
    return ok ? value : 0;
}

} // namespace workstation
