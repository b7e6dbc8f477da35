#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mysqlaccess {
class TAdmTable;
class TMySQLServer;
} // namespace mysqlaccess

namespace quarim {

// The database window's texts, keys and rules that need no window.
namespace dbconsole {

inline const QString kFormPos = QStringLiteral("DB_Form_Pos");
inline const QString kQueryFormPos = QStringLiteral("SQLDesign_Form_Pos");
inline const QString kPlacement = QStringLiteral("Placement");
inline const QString kMyISAM = QStringLiteral("MyISAM");

// Pictures of the shared image list.
constexpr int kPicTable = 15;
constexpr int kPicQueries = 42;
constexpr int kPicReport = 64;
constexpr int kPicNone = -1;

// Where the window keeps its placement, and where the query designer keeps it per query.
QString PlacementSection(const QString& connectionName, const QString& databaseName);
QString QueryPlacementKey(const QString& connectionName, const QString& databaseName, const QString& queryName);
QString PlacementText(const QRect& rect);
std::optional<QRect> PlacementRect(const QString& text);

QString Caption(const QString& connectionName, const QString& databaseName);
// A saved query's picture by its kind; a "LOAD" query has one only when the list is filled.
int QueryPicture(quint8 queryType, bool filledBySetup);
// The eight values of the detail view, in column order.
QStringList TableDetails(const mysqlaccess::TAdmTable& table);
// The "Name=Value" lines of the properties dialog.
QStringList TableProperties(const mysqlaccess::TAdmTable& table);

QString OpenWhileDesigned(const QString& table);
QString DesignWhileOpen(const QString& table);
// verb "delete" or "rename"; open (a window) or in design.
QString TableBusy(const QString& verb, const QString& table, bool designed);
QString DropTableQuestion(const QString& table);
QString TableExists(const QString& newName, const QString& database);
QString ClearTableQuestion(const QString& table);
QString RenameStatement(mysqlaccess::TMySQLServer* server, const QString& oldName, const QString& newName);
QString QueryBusy(const QString& verb, const QString& query);
QString DropQueryQuestion(const QString& query);
QString QueryExists(const QString& newName, const QString& database);
QString DropReportQuestion(const QString& report);
QString ReportExists(const QString& newName);
QString MissingReportFile(const QString& fileName);

// A name typed for a saved query or report is one file-name component.
bool ValidSaveName(const QString& name);
// Renames the file to the folder of fileName + newName + extension; on success
// fileName takes the new path.
[[nodiscard]] bool RenameSavedFile(QString& fileName, const QString& newName, const QString& extension);

// Table maintenance.
enum class Maintenance { Optimize, Check, Analyze, Repair };
struct ToolsEnabled {
    bool optimize = false;
    bool check = false;
    bool checkOptions = false;
    bool analyze = false;
    bool repair = false;
};
ToolsEnabled ToolsEnabledFor(quint32 intVer);
QString MaintenanceStatement(Maintenance command, int tag, const QString& tableList);
QString MaintenanceCaption(Maintenance command);
// The quoted list of the selected tables of every engine, in list order (a null
// entry stands for an item without table): the server answers for each one, also
// where its engine does not support the command.
QString BuildTableList(mysqlaccess::TMySQLServer* server, const std::vector<const mysqlaccess::TAdmTable*>& selected);
inline const QString kNoTables = QStringLiteral("No tables selected.");

} // namespace dbconsole
} // namespace quarim
