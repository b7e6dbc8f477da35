/*
 * Holds the database window's logic that needs no window. It builds the settings keys where the
 * window and the query designer keep their placement, writes a rectangle as "x,y,w,h" text and
 * reads it back, picks a saved query's picture, lays out table details and the window's message
 * texts, checks and renames saved query and report files, and composes table maintenance
 * statements. Each function stands alone and keeps no state; the server pointer is only handed to
 * AdmQuoteName for quoting names.
 */
#include "admin/tools/dbconsole.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/programcaption.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/model/admtables.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quarim::dbconsole {

using namespace mysqlaccess;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString PlacementSection(const QString& connectionName, const QString& databaseName)
{
    // Example: connection "local" and database "shop" give RegKeyServers +
    // "/local/shop/DB_Form_Pos".
    return RegKeyServers + QLatin1Char('/') + connectionName + QLatin1Char('/') + databaseName + QLatin1Char('/') + kFormPos;
}

QString QueryPlacementKey(const QString& connectionName, const QString& databaseName, const QString& queryName)
{
    // The query name is the last key component, so each saved query keeps its own designer
    // placement under "SQLDesign_Form_Pos".
    return RegKeyServers + QLatin1Char('/') + connectionName + QLatin1Char('/') + databaseName + QLatin1Char('/') + kQueryFormPos
        + QLatin1Char('/') + queryName;
}

QString PlacementText(const QRect& r)
{
    // QRect(10, 20, 300, 200) becomes "10,20,300,200", the form PlacementRect reads back.
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

std::optional<QRect> PlacementRect(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Exactly four parts are needed: "10,20,300" or a trailing comma ("10,20,300,200,") yield
    // nothing.
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        // An empty or non-numeric part rejects the whole text, so a damaged value never gives a
        // partial rectangle.
        if (!ok)
            return std::nullopt;
    }
    // A zero or negative width or height is refused; x and y may be negative.
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

QString Caption(const QString& connectionName, const QString& databaseName)
{
    return QStringLiteral("[Database] Srv: ") + OneRowName(connectionName) + QStringLiteral(" Db: ") + OneRowName(databaseName);
}

int QueryPicture(quint8 queryType, bool filledBySetup)
{
    // The numbers are indexes into the shared image list: insert and replace share 39, and a
    // script shares 62 with a LOAD query.
    switch (queryType) {
    case qtSelect:
        return 41;
    case qtInsert:
    case qtReplace:
        return 39;
    case qtUpdate:
        return 38;
    case qtDelete:
        return 40;
    case qtScript:
        return 62;
    case qtLoad:
        // A LOAD query gets a picture only while the list is being filled by setup; otherwise it
        // gets none.
        return filledBySetup ? 62 : kPicNone;
    default:
        return kPicNone;
    }
}

QStringList TableDetails(const TAdmTable& t)
{
    return {t.Type, t.Row_format, t.Rows, t.Index_length, t.Auto_increment, t.Create_time, t.Update_time, t.Comment};
}

QStringList TableProperties(const TAdmTable& t)
{
    // Pointers into t keep the label and its field together; each line is the label followed
    // directly by the value, e.g. "Rows=" and "120" give "Rows=120", in this order.
    const std::pair<const char*, const QString*> lines[] = {
        {"Type=", &t.Type},
        {"Row Format=", &t.Row_format},
        {"Rows=", &t.Rows},
        {"Avg. Row Length=", &t.Avg_row_length},
        {"Data Length=", &t.Data_length},
        {"Max Data Length=", &t.Max_data_length},
        {"Index Length=", &t.Index_length},
        {"Data Free=", &t.Data_free},
        {"Auto Increment=", &t.Auto_increment},
        {"Create Time=", &t.Create_time},
        {"Update Time=", &t.Update_time},
        {"Check Time=", &t.Check_time},
        {"Create Options=", &t.Create_options},
        {"Comment=", &t.Comment},
    };
    QStringList result;
    for (const auto& [label, value] : lines)
        result << QString::fromLatin1(label) + *value;
    return result;
}

QString OpenWhileDesigned(const QString& table)
{
    return QStringLiteral("Please close the Table Designer for ") + quoted(table) + QStringLiteral(" first");
}

QString DesignWhileOpen(const QString& table)
{
    return QStringLiteral("Please close the Table ") + quoted(table) + QStringLiteral(" first");
}

QString TableBusy(const QString& verb, const QString& table, bool designed)
{
    return QStringLiteral("You can't ") + verb + QStringLiteral(" the table ") + table
        + (designed ? QStringLiteral(" while it's in design.") : QStringLiteral(" while it's open.")) + kCrLf
        + (designed ? QStringLiteral("Close the design, and then ") : QStringLiteral("Close the table, and then ")) + verb
        + QStringLiteral(" it.");
}

QString DropTableQuestion(const QString& table)
{
    return QStringLiteral("Are you sure? This will drop the ") + quoted(table) + QStringLiteral(" table from the database.");
}

QString TableExists(const QString& newName, const QString& database)
{
    return quoted(newName) + QStringLiteral(" is either invalid or the table already exists in the ") + database
        + QStringLiteral(" database.");
}

QString ClearTableQuestion(const QString& table)
{
    return QStringLiteral("Are you sure you want to delete all records in the table ") + quoted(table) + QLatin1Char('?');
}

QString RenameStatement(TMySQLServer* server, const QString& oldName, const QString& newName)
{
    return QStringLiteral("alter table ") + AdmQuoteName(server, oldName) + QStringLiteral(" rename ")
        + AdmQuoteName(server, newName);
}

QString QueryBusy(const QString& verb, const QString& query)
{
    return QStringLiteral("You can't ") + verb + QStringLiteral(" the query ") + query + QStringLiteral(" while it's open.")
        + kCrLf + QStringLiteral("Close the query, and then ") + verb + QStringLiteral(" it.");
}

QString DropQueryQuestion(const QString& query)
{
    return QStringLiteral("Are you sure? This will drop the ") + query + QStringLiteral(" query.");
}

QString QueryExists(const QString& newName, const QString& database)
{
    return quoted(newName) + QStringLiteral(" is either invalid or the query already exists in the ") + database
        + QStringLiteral(" database.");
}

QString DropReportQuestion(const QString& report)
{
    return QStringLiteral("Are you sure? This will drop the ") + report + QStringLiteral(" report.");
}

QString ReportExists(const QString& newName)
{
    return quoted(newName) + QStringLiteral(" is either invalid or the report file already exists.");
}

QString MissingReportFile(const QString& fileName)
{
    return QStringLiteral("Could not find report file ") + quoted(fileName);
}

bool ValidSaveName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // Emptiness and the "." and ".." names are checked on the trimmed text, but '/' and NUL on the
    // text as typed; only these are refused, and surrounding spaces stay in the name that is used.
    return !trimmed.isEmpty() && trimmed != QLatin1String(".") && trimmed != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool RenameSavedFile(QString& fileName, const QString& newName, const QString& extension)
{
    if (!ValidSaveName(newName))
        return false;
    // The new file stays in the old file's folder; "/q/old.sql" with "new" and ".sql" becomes
    // "/q/new.sql".
    const QString target = QFileInfo(fileName).absolutePath() + QLatin1Char('/') + newName + extension;
    // A rename never replaces another entry, a link that leads nowhere included.
    if (!platform::renameNoReplace(fileName, target))
        return false;
    // fileName changes only after the rename succeeded, so on failure the caller still points at
    // the existing file.
    fileName = target;
    return true;
}

ToolsEnabled ToolsEnabledFor(quint32 intVer)
{
    ToolsEnabled e;
    // intVer is compared as one number: 32313 enables optimize, check and repair, but not analyze
    // (32322) or check options (32323).
    e.optimize = intVer >= 32208;
    e.check = e.repair = intVer >= 32313;
    e.checkOptions = intVer >= 32323;
    e.analyze = intVer >= 32322;
    return e;
}

QString MaintenanceStatement(Maintenance command, int tag, const QString& tableList)
{
    QString word;
    QString option;
    switch (command) {
    case Maintenance::Optimize:
        word = QStringLiteral("optimize");
        break;
    case Maintenance::Analyze:
        word = QStringLiteral("analyze");
        break;
    case Maintenance::Check: {
        word = QStringLiteral("check");
        // The tag indexes this list; tag 0 or any tag outside 1..4 adds no option.
        const char* const options[] = {"", "quick", "fast", "changed", "extended"};
        if (tag >= 1 && tag <= 4)
            option = QString::fromLatin1(options[tag]);
        break;
    }
    case Maintenance::Repair:
        word = QStringLiteral("repair");
        // Repair knows only two options: tag 1 "quick", tag 2 "extended"; every other tag gives a
        // plain repair.
        if (tag == 1)
            option = QStringLiteral("quick");
        else if (tag == 2)
            option = QStringLiteral("extended");
        break;
    }
    // Example: Check with tag 2 over the list "a, b" gives "check table a, b fast".
    QString statement = word + QStringLiteral(" table ") + tableList;
    if (!option.isEmpty())
        statement += QLatin1Char(' ') + option;
    return statement;
}

QString MaintenanceCaption(Maintenance command)
{
    switch (command) {
    case Maintenance::Optimize:
        return QStringLiteral("Optimize table results");
    case Maintenance::Check:
        return QStringLiteral("Check table results");
    case Maintenance::Analyze:
        return QStringLiteral("Analyze table results");
    case Maintenance::Repair:
        return QStringLiteral("Repair table results");
    }
    // Reached only for a value outside the four enumerators; it gives an empty caption.
    return {};
}

QString BuildTableList(TMySQLServer* server, const std::vector<const TAdmTable*>& selected)
{
    // A null first entry gives an empty list even when later entries are tables.
    if (selected.empty() || !selected.front())
        return {};
    QStringList names;
    for (const TAdmTable* table : selected)
        if (table)
            names << AdmQuoteName(server, table->Name);
    return names.join(QStringLiteral(", "));
}

} // namespace quarim::dbconsole
