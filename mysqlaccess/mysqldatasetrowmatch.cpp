// A row of a table without a unique key found again for its edit or delete. A
// column's collation would let 'abc ' find 'ABC' (case, trailing blanks, accents)
// and a number's text could stand for a value near it, so every column is matched
// by the exact value the row holds, and the rows matched are counted before the
// statement goes: none, one, or several alike in every column.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"

namespace mysqlaccess {
namespace {

// MySQL's JSON kind; MariaDB's JSON is a text.
constexpr unsigned kJsonColumn = 245;

} // namespace

// The comparison of one column with the value the row holds. Bytes and texts are
// compared byte for byte (a text as the connection showed it, so no collation
// folds case, blanks or accents); integers and decimals as numbers; a FLOAT or
// DOUBLE whose text the server wrote in full as a double, so the text is its value.
// What cannot be matched exactly is compared by the text it was shown as, and the
// reason goes to inexactReason.
QString TMySQLDatasetBase::columnMatch(RowView row, int column, QString* inexactReason)
{
    const TFieldInfo& info = *m_fieldInfos[size_t(column)];
    const QString name = writtenName(info);
    const std::optional<QByteArrayView> value = row.valueOrNull(column);
    if (!value)
        return name + QStringLiteral(" IS NULL");
    TField* field = FindField(m_fieldInfoNames.at(column));
    // Bytes compared as bytes: a BIT or a 0x literal alone would compare as numbers.
    if (field && IsBinaryField(field))
        return bytesEquality(name, literal(row, column));
    if (numberLiteral(info, *value))
        return equalTo(name, literal(row, column));

    const QString charset = connectionCharset();
    const bool text = IsStringKind(info.FieldType);
    if (text && charset.compare(QLatin1String("utf8mb4"), Qt::CaseInsensitive) != 0)
        *inexactReason = QStringLiteral("%1 is a text shown in the connection's character set %2, where the "
                                        "characters that set lacks all show alike")
                             .arg(info.FieldName, charset);
    else if (info.FieldType == mysqltype::kFloat || info.FieldType == mysqltype::kDouble)
        *inexactReason = QStringLiteral("%1 is a floating-point number shown rounded").arg(info.FieldName);
    else if (info.FieldType == mysqltype::kTimestamp)
        *inexactReason = QStringLiteral("%1 is a TIMESTAMP shown in the session's time zone, where the hour the "
                                        "clocks go back shows two times alike")
                             .arg(info.FieldName);
    else if (!text && info.FieldType != mysqltype::kDate && info.FieldType != mysqltype::kNewDate
             && info.FieldType != mysqltype::kTime && info.FieldType != mysqltype::kDateTime)
        *inexactReason = info.FieldType == kJsonColumn
            ? QStringLiteral("%1 is a JSON value shown in its normal form").arg(info.FieldName)
            : QStringLiteral("%1 is compared by its shown text").arg(info.FieldName);
    // A text goes as its literal (bytes no text of the connection's set as hex);
    // a number, date or time as the text it was shown as.
    return bytesEquality(QStringLiteral("CONVERT(") + name + QStringLiteral(" USING ") + charset + QLatin1Char(')'),
                         literal(row, column, !text));
}

// The one condition every write-back to a row without a unique key goes through:
// each column of the row matched exactly, NULL by IS NULL.
TMySQLDatasetBase::ExactRow TMySQLDatasetBase::exactRowCondition(RowView row)
{
    ExactRow result;
    QStringList parts;
    for (int column = 0; column < FieldInfoCount(); ++column) {
        TField* field = FindField(m_fieldInfoNames.at(column));
        if (!field || field->IsCalculated())
            continue;
        QString reason;
        parts << QLatin1Char('(') + columnMatch(row, column, &reason) + QLatin1Char(')');
        if (!reason.isEmpty())
            result.inexact << reason;
    }
    result.condition = parts.join(QStringLiteral(" AND "));
    return result;
}

// The condition of a record step over a table without a unique key: the row must
// be there, and rows alike with it must be alike in every byte, of which one is
// changed and the user told; rows a column cannot tell apart are not written.
QString TMySQLDatasetBase::rowWithoutKey(RowView old)
{
    const size_t boundBefore = m_boundValues ? m_boundValues->size() : 0;
    const ExactRow match = exactRowCondition(old);
    if (match.condition.isEmpty())
        return {};
    const QString table = GetMacroValue(QStringLiteral("$TABLENAME"));
    const qint64 rows = countBoundRows(table, match.condition, boundBefore);
    if (rows == 0)
        throw EDatabaseError(RowNotFoundText());
    if (rows > 1 && !rowTarget().alikeAllowed)
        throw EDatabaseError(QStringLiteral("%1 rows of %2 match the row shown, and the view shows too little of its "
                                            "tables' rows to tell them apart: nothing was changed.")
                                 .arg(rows)
                                 .arg(table));
    if (rows > 1 && !match.inexact.isEmpty())
        throw EDatabaseError(QStringLiteral("%1 rows of %2 match the row shown, and they cannot be told apart exactly: "
                                            "%3. Nothing was changed; a primary key on the table lets these rows be edited.")
                                 .arg(rows)
                                 .arg(table, match.inexact.join(QStringLiteral("; "))));
    m_alikeRows = rows;
    return match.condition + QStringLiteral(" LIMIT 1");
}

qint64 TMySQLDatasetBase::countRows(const QString& table, const QString& condition, const std::vector<QByteArray>& bound)
{
    CheckServer();
    DrainResult();
    MySqlClient& client = m_server->client();
    const QByteArray statement
        = m_server->encode(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + condition);
    checkPacketLimit(statement.size(), QStringLiteral("statement"));
    qint64 rows = -1;
    if (!bound.empty()) {
        const std::vector<QByteArrayView> values(bound.begin(), bound.end());
        const BoundOutcome outcome = client.executeBound(m_handle, statement, values);
        if (outcome.errorNumber != 0)
            throw EDatabaseError(QStringLiteral("%1 - %2").arg(outcome.errorNumber).arg(QString::fromUtf8(outcome.errorText)));
        bool ok = false;
        rows = outcome.firstValue ? outcome.firstValue->toLongLong(&ok) : -1;
        if (!ok)
            rows = -1;
    } else {
        if (client.realQuery(m_handle, statement) != 0)
            RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
        if (MySqlResult* result = client.useResult(m_handle)) {
            const char* const* values = nullptr;
            const unsigned long* lengths = nullptr;
            if (client.fetchRow(result, &values, &lengths) && values[0])
                rows = QByteArray(values[0], qsizetype(lengths[0])).toLongLong();
            client.freeResult(result);
        }
    }
    if (rows < 0)
        throw EDatabaseError(QStringLiteral("The server did not say how many rows of %1 match the row shown.").arg(table));
    return rows;
}

} // namespace mysqlaccess
