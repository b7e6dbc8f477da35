#include "admin/shell/dumpsetup.h"

#include "mysqlaccess/utils/vxstringlist.h"

namespace quarim {
namespace {

using namespace mysqlaccess;

constexpr int kMaxPort = 0xFFFF;

void setUpServer(TMySQLServer& server, bool compression, const QString& userName, const QString& password, const QString& host,
                 const QString& port, const QString& databaseName)
{
    server.SetCompression(compression);
    server.SetUserName(userName);
    server.SetPassword(password);
    server.SetHost(host);
    server.SetPort(DumpPortFromText(port));
    server.SetLoginPrompt(false);
    server.SetDatabaseName(databaseName);
}

bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || c == QLatin1Char('_');
}

} // namespace

quint16 DumpPortFromText(const QString& text)
{
    bool ok = false;
    const qlonglong port = text.trimmed().toLongLong(&ok);
    if (!ok)
        return TMySQLServer::kDefaultPort;
    if (port < 0 || port > kMaxPort)
        throw Exception(QStringLiteral("%1 is not a valid port number.").arg(text.trimmed()));
    return static_cast<quint16>(port);
}

TMySQLDumpSrcOptions EngineSourceOptions(const TMySQLDumpOptions& values)
{
    TMySQLDumpSrcOptions options = 0;
    for (const TMySQLDumpSrcOption option : {soFlushLogs, soLockTables})
        if (values.SourceOptions.test(option))
            options |= optionBit(option);
    return options;
}

TMySQLDumpTrgOptions EngineTargetOptions(const TMySQLDumpOptions& values)
{
    TMySQLDumpTrgOptions options = 0;
    for (int option = 0; option < DumpOptionBoxes::kCount; ++option)
        if (values.TargetOptions.test(static_cast<size_t>(option)))
            options |= optionBit(static_cast<TMySQLDumpTrgOption>(option));
    return options;
}

void SetUpDumpEngine(TMySQLDump& dump, const TMySQLDumpOptions& values, const QStringList& tables)
{
    dump.SourceOptions = EngineSourceOptions(values);
    dump.TargetOptions = EngineTargetOptions(values);
    dump.Tables = tables;
    dump.LogFileName = values.LogFileName;
    dump.DumpFile = values.DumpFile;
    setUpServer(dump.Source(), values.SourceCompression, values.SourceUserName, values.SourcePwd, values.SourceServer,
                values.SourcePort, values.SourceDatabase);
    dump.TargetDatabase = values.TargetDatabase;
    if (dump.has(toDumpToServer))
        setUpServer(dump.Target(), values.TargetCompression, values.TargetUserName, values.TargetPwd, values.TargetServer,
                    values.TargetPort, values.TargetDatabase);
}

bool IsValidNewProfileName(const QString& name, const TMySQLDumpOptionList& profiles)
{
    if (name.isEmpty() || !isNameStart(name.front()))
        return false;
    for (const QChar c : name)
        if (!isNameStart(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    return profiles.FindProfile(name) == nullptr;
}

QString ProfileNameRefusedText(const QString& name)
{
    return QStringLiteral("The Dump Profile name \"") + name + QStringLiteral("\" is either invalid or already exist");
}

DumpOptionBoxes::DumpOptionBoxes()
{
    m_enabled.fill(true);
    for (const TMySQLDumpTrgOption option : {toCreateTables, toCreateRecords, toDelayedInsert})
        Set(option, false);
}

void DumpOptionBoxes::Set(TMySQLDumpTrgOption option, bool checked)
{
    if (checked && !m_enabled[option])
        return;
    m_checked[option] = checked;
    const auto follow = [this](std::initializer_list<TMySQLDumpTrgOption> dependents, bool enable) {
        for (const TMySQLDumpTrgOption dependent : dependents) {
            m_enabled[dependent] = enable;
            if (!enable)
                m_checked[dependent] = false;
        }
    };
    switch (option) {
    case toCreateTables:
        follow({toTableCreateOptions, toDropTables}, checked);
        break;
    case toCreateRecords:
        follow({toDelayedInsert, toCompleteInsert, toExtendedInsert, toLockTables}, checked);
        break;
    case toDelayedInsert:
        follow({toLockTables}, !checked);
        break;
    default:
        break;
    }
}

void DumpOptionBoxes::Load(const TMySQLDumpTrgOptions& options)
{
    for (const TMySQLDumpTrgOption option : kTargetPageOptions)
        Set(option, options.test(option));
}

TMySQLDumpTrgOptions DumpOptionBoxes::Options() const
{
    TMySQLDumpTrgOptions options;
    for (int option = 0; option < kCount; ++option)
        if (option != toCreateDatabase && m_checked[static_cast<size_t>(option)])
            options.set(static_cast<size_t>(option));
    return options;
}

} // namespace quarim
