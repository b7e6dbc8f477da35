#include "workstation/core/journal/cprotocol.h"

#include "platform/clock.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFile>

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

QString stampOf(const QDateTime& time)
{
    return time.toString(kStampFormat);
}

} // namespace

CProtocol::CProtocol(DbConnection& connection, DbQuery& query, int moduleId, const platform::IniFile& settings,
                     const QString& logFolder)
    : m_connection(connection)
    , m_query(query)
    , m_moduleId(moduleId)
{
    Q_UNUSED(settings);
    m_cfg.logPath = logFolder;
    if (!m_cfg.logPath.endsWith(QLatin1Char('/')))
        m_cfg.logPath += QLatin1Char('/');
    RefreshTime();
}

CProtocol::~CProtocol() = default;

int CProtocol::AddRecord(const QString& text, int type)
{
    RefreshTime();
    return AppendLine(text, DailyFileName(), type);
}

void CProtocol::Upload(const QString&)
{
}

QString CProtocol::DailyFileName() const
{
    if (m_utcStamp.isEmpty())
        return QStringLiteral("date_err.log");
    return m_utcStamp.mid(0, 4) + m_utcStamp.mid(5, 2) + m_utcStamp.mid(8, 2) + QStringLiteral(".log");
}

QString CProtocol::DayTableName() const
{
    return dayTableOf(DailyFileName());
}

QString CProtocol::dayTableOf(const QString& fileName) const
{
    return QStringLiteral("protocol_") + fileName.left(fileName.size() - 4);
}

void CProtocol::RefreshTime()
{
    const QDateTime now = platform::clock().now();
    m_utcStamp = stampOf(now.toUTC());
    m_localStamp = stampOf(now.toLocalTime());
}

void CProtocol::SplitTimeText(const QString&, QString&, QString&)
{
}

QByteArray CProtocol::FormatLine(int type, const QString& utcStamp, const QString& localStamp, const QString& text)
{
    QString clean = text;
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
    clean.replace(QChar(0), QLatin1Char('0'));
    QByteArray line = QByteArray::number(type) + ' ' + platform::fromUnicode(utcStamp, platform::CodePage::Cp1251) + ' '
        + platform::fromUnicode(localStamp, platform::CodePage::Cp1251) + "  "
        + platform::fromUnicode(clean, platform::CodePage::Cp1251);
    line += '\n';
    return line;
}

int CProtocol::AppendLine(const QString& text, const QString& fileName, int type)
{
    if (!QDir().mkpath(m_cfg.logPath))
        return 0;
    QFile file(m_cfg.logPath + fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return 0;
    file.write(FormatLine(type, m_utcStamp, m_localStamp, text));
    return 1;
}

bool CProtocol::uploadDue()
{
    return false;
}

void CProtocol::uploadLines(const QString&)
{
}
