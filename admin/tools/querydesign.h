#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mysqlaccess {
class TAdmDatabase;
struct TAdmQuery;
} // namespace mysqlaccess

namespace quarim {

// The query designer's texts, keys and rules that need no window.
namespace querydesign {

inline const QString kInitialCaption = QStringLiteral("SQL Design");
inline const QString kNameCaption = QStringLiteral("Query Name");
inline const QString kNamePrompt = QStringLiteral("Enter new query name");
inline const QString kNameRefused = QStringLiteral("The query name is either invalid or already exists in the database.\n\r"
                                                   "Would you like to enter a new one?");
inline const QString kImportTitle = QStringLiteral("Select sql file to import");
inline const QString kAffectedRows = QStringLiteral("Affected rows: ");
inline const QString kQueryExt = QStringLiteral(".sql");

enum Page { pgSQL = 0, pgResult = 1, pgExplain = 2 };

// The page a start mode opens on: 2 the result (which runs the query), 3 the
// explanation, anything else the SQL text.
Page StartPage(int mode);

// What a statement kind offers: the result page and View Result for SELECT and
// SCRIPT, the explanation page and Explain Select for SELECT only.
struct QueryPages {
    bool result = false;
    bool explain = false;
};
QueryPages PagesFor(quint8 queryType);
// Run shows rows on the result page for these kinds and runs anything else as a script.
bool RunShowsRows(quint8 queryType);

QString Caption(const QString& connectionName, const QString& databaseName, const QString& queryName);
// Each saved query keeps its own placement; a new one shares the plain section.
QString PlacementSection(const QString& connectionName, const QString& databaseName, const QString& queryName);
QString SaveChangesQuestion(const QString& queryName);

// What Explain Select sends for the editor's lines: "EXPLAIN <select>" for each of
// the script's statements, or, when one of them is no SELECT (EXPLAIN would run
// nothing else safely), nothing at all and the message naming that statement.
struct ExplainPlan {
    QStringList statements;
    QString refusal;
};
ExplainPlan PlanExplain(const QStringList& lines);

// The display width (characters) the explanation grid gives a column, by its
// lower-cased name; nothing for the columns that keep their own.
std::optional<int> ExplainWidth(const QString& fieldName);

// A name typed for a new query: Empty ends the save, Refused asks for another.
enum class NameCheck { Empty, Refused, Free };
NameCheck CheckNewName(const mysqlaccess::TAdmDatabase& database, const QString& name);

// Writes the lines as the new query's file in the database's folder (made when
// missing) and appends the query to the database's list. Throws Exception when
// the file cannot be written; the list is then unchanged.
mysqlaccess::TAdmQuery* SaveNewQuery(mysqlaccess::TAdmDatabase& database, const QString& name, const QStringList& lines);
// A named query's plain save: its lines become the editor's and go to its file;
// throws Exception when the file cannot be written.
void SaveQueryLines(mysqlaccess::TAdmQuery& query, const QStringList& lines);

} // namespace querydesign
} // namespace quarim
