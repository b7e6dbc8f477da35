// TIMESTAMP texts in the session's time zone: in the hour the clocks go back one text
// stands for two moments, and a write of that text stores the first, whichever was meant.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/utils/econverterror.h"

#include <QRegularExpression>

namespace mysqlaccess {

namespace {

// How far apart the two moments of one text may lie: every shift back of the clocks
// zones have had since 1970 (half an hour, an hour, two hours; three at Casey
// station, seven at Vostok in 1994), either way.
constexpr int kClockShifts[] = {1800, 3600, 7200, 10800, 25200, -1800, -3600, -7200, -10800, -25200};
// Texts asked about in one statement.
constexpr qsizetype kTextsPerStatement = 100;
constexpr quint32 kFirstWithCast = 40002;        // 4.0.2
constexpr quint32 kFirstWithSessionZone = 40103; // 4.1.3
constexpr quint32 kFirstWithFractions = 50300;   // MariaDB 5.3 (MySQL 5.6.4)

// Any text the server could read as a moment, in whatever form it was typed (no
// seconds, a T, fractions): the server reads it as a write of it would, so each
// form of a repeated hour is found, not only the one the server shows.
bool isMomentText(const QString& text)
{
    static const QRegularExpression moment(QStringLiteral("^[0-9][0-9: .T-]*$"));
    return moment.match(text).hasMatch();
}

// Whether another moment shows as the same text: the server's own zone rules decide.
QString twoMomentsTest(const QString& text, quint32 version)
{
    const QString literal = QLatin1Char('\'') + text + QLatin1Char('\'');
    QStringList others;
    for (const int shift : kClockShifts)
        others << QStringLiteral("from_unixtime(unix_timestamp(%1) + (%2))").arg(literal).arg(shift);
    const QString moment = version < kFirstWithCast ? literal
        : version < kFirstWithFractions             ? QStringLiteral("cast(%1 as datetime)").arg(literal)
                                                    : QStringLiteral("cast(%1 as datetime(6))").arg(literal);
    return QStringLiteral("ifnull(%1 in (%2), 0)").arg(moment, others.join(QLatin1Char(',')));
}

// The first row of a statement's result (none for no result); raises on failure.
QList<QByteArray> firstRow(TMySQLServer& server, MySqlHandle* handle, const QString& sql)
{
    MySqlClient& client = server.client();
    if (client.realQuery(handle, server.encode(sql)) != 0)
        RaiseMySQLError(client, handle, {}, server.IntVer());
    const ResultGuard guard{client, client.useResult(handle)};
    if (!guard.result) {
        if (client.errNo(handle) != 0)
            RaiseMySQLError(client, handle, {}, server.IntVer());
        return {};
    }
    QList<QByteArray> values;
    const char* const* row = nullptr;
    const unsigned long* lengths = nullptr;
    if (client.fetchRow(guard.result, &row, &lengths))
        for (unsigned i = 0; i < client.numFields(guard.result); ++i)
            values << (row[i] ? QByteArray(row[i], qsizetype(lengths[i])) : QByteArray());
    else if (client.errNo(handle) != 0)
        RaiseMySQLError(client, handle, {}, server.IntVer());
    return values;
}

// A connection of the server's own for as long as the question takes.
class BorrowedConnection {
public:
    explicit BorrowedConnection(TMySQLServer& server)
        : m_server(server)
        , m_handle(server.NewConnection())
    {
    }
    ~BorrowedConnection() { m_server.FreeConnection(m_handle); }
    BorrowedConnection(const BorrowedConnection&) = delete;
    BorrowedConnection& operator=(const BorrowedConnection&) = delete;
    MySqlHandle* handle() const { return m_handle; }

private:
    TMySQLServer& m_server;
    MySqlHandle* m_handle;
};

} // namespace

QString TMySQLDatasetBase::sessionTimeZone()
{
    if (m_server->IntVer() < kFirstWithSessionZone)
        return {};
    return QString::fromUtf8(firstRow(*m_server, m_handle, QStringLiteral("select @@session.time_zone")).value(0));
}

QSet<QString> TMySQLDatasetBase::TimestampTextsOfTwoMoments(const QStringList& texts)
{
    QStringList asked;
    for (const QString& text : texts)
        if (isMomentText(text.trimmed()) && !asked.contains(text.trimmed()))
            asked << text.trimmed();
    QSet<QString> twoMoments;
    if (asked.isEmpty() || m_local || !m_server)
        return twoMoments;
    CheckServer();
    // Rows still coming on the dataset's connection are left to come: the question
    // goes over a connection of its own, set to the zone the rows' session had.
    std::optional<BorrowedConnection> borrowed;
    MySqlHandle* handle = m_handle;
    QString zone;
    if (m_result) {
        if (m_streamZone.isNull() && m_server->IntVer() >= kFirstWithSessionZone)
            throw EDatabaseError(QStringLiteral("The time zone of the session whose rows are being read is not known."));
        zone = m_streamZone;
        borrowed.emplace(*m_server);
        handle = borrowed->handle();
        if (!zone.isEmpty())
            firstRow(*m_server, handle, QStringLiteral("set time_zone = '") + m_server->EscapeString(zone) + QLatin1Char('\''));
    } else {
        zone = sessionTimeZone();
    }
    m_momentsCheckedInZone = zone;
    // A zone of a fixed offset shows every moment as a text of its own.
    static const QRegularExpression fixedOffset(QStringLiteral("^[+-][0-9]{1,2}:[0-9]{2}$"));
    if (fixedOffset.match(zone).hasMatch())
        return twoMoments;
    for (qsizetype first = 0; first < asked.size(); first += kTextsPerStatement) {
        const QStringList chunk = asked.mid(first, kTextsPerStatement);
        QStringList tests;
        for (const QString& text : chunk)
            tests << twoMomentsTest(text, m_server->IntVer());
        const QList<QByteArray> answers = firstRow(*m_server, handle, QStringLiteral("select ") + tests.join(QLatin1Char(',')));
        if (answers.size() != chunk.size())
            throw EDatabaseError(QStringLiteral("The server did not say which TIMESTAMP texts stand for two moments."));
        for (qsizetype i = 0; i < chunk.size(); ++i)
            if (answers[i] == "1")
                twoMoments.insert(chunk[i]);
    }
    return twoMoments;
}

namespace {

EConvertError twoMomentsRefusal(const QString& text, const QString& fieldName)
{
    return EConvertError(QStringLiteral("%1 for %2 is in the hour the clocks go back in the session's time zone and "
                                        "stands for two moments: it cannot be written as a time, so the value is not "
                                        "written.")
                             .arg(text, fieldName));
}

} // namespace

void TMySQLDatasetBase::refuseTimestampOfTwoMoments(const TFieldInfo& info, const QByteArray& text)
{
    const QString asText = QString::fromLatin1(text);
    if (!TimestampTextsOfTwoMoments({asText}).isEmpty())
        throw twoMomentsRefusal(asText, info.FieldName);
}

// The write gives any rows still coming up anyway; once they are, the zone the
// write goes in can be asked on the dataset's own connection.
void TMySQLDatasetBase::recheckMomentsInWrittenZone(RowView row)
{
    if (!m_momentsCheckedInZone)
        return;
    QStringList texts;
    QStringList fieldNames;
    for (int i = 0; i < FieldInfoCount(); ++i) {
        const TFieldInfo& info = *m_fieldInfos[size_t(i)];
        const std::optional<QByteArrayView> value = row.valueOrNull(i);
        if (info.Modified && info.FieldType == mysqltype::kTimestamp && value) {
            texts << QString::fromLatin1(*value);
            fieldNames << info.FieldName;
        }
    }
    if (texts.isEmpty())
        return;
    DrainResult();
    if (sessionTimeZone() == *m_momentsCheckedInZone)
        return;
    const QSet<QString> twoMoments = TimestampTextsOfTwoMoments(texts);
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (twoMoments.contains(texts[i].trimmed()))
            throw twoMomentsRefusal(texts[i], fieldNames[i]);
}

} // namespace mysqlaccess
