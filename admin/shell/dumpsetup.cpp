/*
 * Turns the dump dialog's values into a configured dump engine: port text to a number, the
 * profile's option sets to the engine's bit masks, a check that the run has somewhere to write,
 * and the connections of the source and, when needed, the target. Also holds the file choice and
 * new profile name checks used by the dialogs. DumpOptionBoxes keeps the target check boxes
 * consistent: each Set recomputes which dependent boxes are enabled and clears those it disables.
 */
#include "admin/shell/dumpsetup.h"

#include "admin/shell/displayformats.h"
#include "platform/files.h"
#include "platform/uiservice.h"

namespace quarim {
namespace {

using namespace mysqlaccess;

constexpr int kMaxPort = 0xFFFF;

// A port that DumpPortFromText rejects throws here, after the compression, user, password and host
// are already set. The login prompt is turned off so the connection uses only these values.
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

// ASCII letters and "_" only; a letter such as "é" is not a name character.
bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || c == QLatin1Char('_');
}

} // namespace

quint16 DumpPortFromText(const QString& text)
{
    // Text that is not a whole number, such as "" or "abc", gives the default port; " 3307 " gives
    // 3307; "-1" or a number above kMaxPort throws.
    bool ok = false;
    const qlonglong port = text.trimmed().toLongLong(&ok);
    if (!ok)
        return TMySQLServer::kDefaultPort;
    if (port < 0 || port > kMaxPort)
        throw Exception(QStringLiteral("%1 is not a valid port number.").arg(text.trimmed()));
    return static_cast<quint16>(port);
}

mysqlaccess::TMySQLDumpSrcOptions EngineSourceOptions(const TMySQLDumpOptions& values)
{
    mysqlaccess::TMySQLDumpSrcOptions options = 0;
    // Only these two source options reach the engine; any other bit in the profile's set is
    // dropped.
    for (const TMySQLDumpSrcOption option : {soFlushLogs, soLockTables})
        if (values.SourceOptions.test(option))
            options |= optionBit(option);
    return options;
}

mysqlaccess::TMySQLDumpTrgOptions EngineTargetOptions(const TMySQLDumpOptions& values)
{
    mysqlaccess::TMySQLDumpTrgOptions options = 0;
    // Walks every option index up to and including toCreateDatabase and maps each set one to its
    // engine bit.
    for (int option = 0; option < DumpOptionBoxes::kCount; ++option)
        if (values.TargetOptions.test(static_cast<size_t>(option)))
            options |= optionBit(static_cast<TMySQLDumpTrgOption>(option));
    return options;
}

QString DumpTargetProblem(const TMySQLDumpOptions& values)
{
    // The checks run in order and the first failing one is returned, so values with no file, no
    // server and no database report only the first problem.
    const bool toFile = values.TargetOptions.test(toDumpToFile);
    if (!toFile && !values.TargetOptions.test(toDumpToServer))
        return QStringLiteral("The dump writes neither to a file nor to a server.");
    if (toFile && values.DumpFile.trimmed().isEmpty())
        return QStringLiteral("The dump file must be provided.");
    // The script selects it ("use …"), and a copy writes into it: without one the
    // script's every reload failed at that line.
    if (values.TargetDatabase.isEmpty())
        return QStringLiteral("The Target database name must be provided.");
    if (values.TargetOptions.test(toLogToFile) && values.LogFileName.trimmed().isEmpty())
        return QStringLiteral("The log file must be provided.");
    return {};
}

std::optional<QString> ChooseDumpFile(platform::UiService& ui, const QString& title, const QString& what)
{
    const platform::FileChoice chosen = ui.saveFileName({.caption = title, .filter = QStringLiteral("All files (*.*)|*.*")});
    if (chosen.cancelled())
        return std::nullopt;
    // The dialog offers to replace whatever has the name; the dump writes only a
    // regular file, so the refusal comes now and not when the run starts.
    if (const platform::Refusal refusal = platform::refusalAtName(chosen.path)) {
        ui.messageBox(QStringLiteral("Error"), QStringLiteral("%1 \"%2\": %3").arg(what, chosen.path, refusal.text()),
                      platform::MsgIcon::Error);
        return std::nullopt;
    }
    return chosen.path;
}

void SetUpDumpEngine(TMySQLDump& dump, const TMySQLDumpOptions& values, const QStringList& tables, const DisplayFormats& formats)
{
    // The check comes first, so values with a problem throw before the engine is changed at all.
    if (const QString problem = DumpTargetProblem(values); !problem.isEmpty())
        throw Exception(problem);
    dump.SourceOptions = EngineSourceOptions(values);
    dump.TargetOptions = EngineTargetOptions(values);
    dump.Tables = tables;
    dump.FormatSettings = formats.formatSettings();
    dump.LogFileName = values.LogFileName;
    dump.DumpFile = values.DumpFile;
    setUpServer(dump.Source(), values.SourceCompression, values.SourceUserName, values.SourcePwd, values.SourceServer,
                values.SourcePort, values.SourceDatabase);
    dump.TargetDatabase = values.TargetDatabase;
    // Tests the engine's options just assigned above, so the target follows the profile's "dump to
    // server" box.
    if (dump.has(toDumpToServer))
        setUpServer(dump.Target(), values.TargetCompression, values.TargetUserName, values.TargetPwd, values.TargetServer,
                    values.TargetPort, values.TargetDatabase);
}

bool IsValidNewProfileName(const QString& name, const TMySQLDumpOptionList& profiles)
{
    // "_copy2" passes these checks, while "2copy", "my-copy" and "" do not; then any existing
    // profile of that name in another case, such as "Nightly" for "nightly", refuses it.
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
    // Starting with every box enabled and then unchecking "create tables" runs the rules once:
    // with both parent boxes unchecked, their dependent boxes start disabled.
    m_enabled.fill(true);
    Set(toCreateTables, false);
}

void DumpOptionBoxes::Set(TMySQLDumpTrgOption option, bool checked)
{
    // Checking a disabled box is ignored; unchecking is always taken.
    if (checked && !m_enabled[option])
        return;
    m_checked[option] = checked;
    // Worked out from all three rules at once, so the order of the clicks (or of a
    // profile's load) cannot leave the insert locks enabled without "create records".
    const auto enable = [this](TMySQLDumpTrgOption dependent, bool enabled) {
        m_enabled[dependent] = enabled;
        if (!enabled)
            m_checked[dependent] = false;
    };
    for (const TMySQLDumpTrgOption dependent : {toTableCreateOptions, toDropTables})
        enable(dependent, m_checked[toCreateTables]);
    for (const TMySQLDumpTrgOption dependent : {toDelayedInsert, toCompleteInsert, toExtendedInsert})
        enable(dependent, m_checked[toCreateRecords]);
    // With "create records" and "delayed insert" both checked, the insert locks box is disabled
    // and cleared; unchecking "delayed insert" enables it again but leaves it unchecked.
    enable(toLockTables, m_checked[toCreateRecords] && !m_checked[toDelayedInsert]);
}

void DumpOptionBoxes::Load(const TMySQLDumpTrgOptions& options)
{
    // The parents come before their dependents in this order, so a dependent the profile checks is
    // enabled when set. "Delayed insert" comes before "lock tables", so a profile with both loads
    // with "lock tables" unchecked.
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
