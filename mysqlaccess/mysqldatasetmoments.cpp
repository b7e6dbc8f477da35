// TIMESTAMP texts in the session's time zone: in the hour the clocks go back one text
// stands for two moments, and a write of that text stores the first, whichever was meant.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"

#include <QRegularExpression>

namespace mysqlaccess {

namespace {

// How far apart the two moments of one text may lie: every shift of the clocks
// zones have had (half an hour, an hour, two hours), either way.
constexpr int kClockShifts[] = {1800, 3600, 7200, -1800, -3600, -7200};
// Texts asked about in one statement.
constexpr qsizetype kTextsPerStatement = 100;

// Any text the server could read as a moment, in whatever form it was typed (no
// seconds, a T, fractions): the server reads it as a write of it would, so each
// form of a repeated hour is found, not only the one the server shows.
bool isMomentText(const QString& text)
{
    static const QRegularExpression moment(QStringLiteral("^[0-9][0-9: .T-]*$"));
    return moment.match(text).hasMatch();
}

// Whether another moment shows as the same text: the server's own zone rules decide.
QString twoMomentsTest(const QString& text)
{
    const QString literal = QLatin1Char('\'') + text + QLatin1Char('\'');
    QStringList others;
    for (const int shift : kClockShifts)
        others << QStringLiteral("from_unixtime(unix_timestamp(%1) + (%2))").arg(literal).arg(shift);
    return QStringLiteral("ifnull(cast(%1 as datetime(6)) in (%2), 0)").arg(literal, others.join(QLatin1Char(',')));
}

} // namespace

QSet<QString> TMySQLDatasetBase::TimestampTextsOfTwoMoments(const QStringList& texts)
{
    QStringList asked;
    for (const QString& text : texts)
        if (isMomentText(text.trimmed()) && !asked.contains(text.trimmed()))
            asked << text.trimmed();
    QSet<QString> twice;
    if (asked.isEmpty())
        return twice;
    CheckServer();
    DrainResult();
    MySqlClient& client = m_server->client();
    const auto ask = [&](const QString& sql) {
        if (client.realQuery(m_handle, m_server->encode(sql)) != 0)
            RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
        QList<QByteArray> values;
        if (MySqlResult* result = client.useResult(m_handle)) {
            const char* const* row = nullptr;
            const unsigned long* lengths = nullptr;
            if (client.fetchRow(result, &row, &lengths))
                for (unsigned i = 0; i < client.numFields(result); ++i)
                    values << (row[i] ? QByteArray(row[i], qsizetype(lengths[i])) : QByteArray());
            client.freeResult(result);
        }
        return values;
    };
    // A zone of a fixed offset shows every moment as a text of its own.
    static const QRegularExpression fixedOffset(QStringLiteral("^[+-][0-9]{1,2}:[0-9]{2}$"));
    if (fixedOffset.match(QString::fromUtf8(ask(QStringLiteral("select @@session.time_zone")).value(0))).hasMatch())
        return twice;
    for (qsizetype first = 0; first < asked.size(); first += kTextsPerStatement) {
        const QStringList chunk = asked.mid(first, kTextsPerStatement);
        QStringList tests;
        for (const QString& text : chunk)
            tests << twoMomentsTest(text);
        const QList<QByteArray> answers = ask(QStringLiteral("select ") + tests.join(QLatin1Char(',')));
        if (answers.size() != chunk.size())
            throw EDatabaseError(QStringLiteral("The server did not say which TIMESTAMP texts stand for two moments."));
        for (qsizetype i = 0; i < chunk.size(); ++i)
            if (answers[i] == "1")
                twice.insert(chunk[i]);
    }
    return twice;
}

} // namespace mysqlaccess
