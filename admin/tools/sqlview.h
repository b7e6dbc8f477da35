#pragma once

#include "platform/outcome.h"
#include "platform/textencoding.h"
#include "platform/uiservice.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mysqlaccess {
class TMySQLDataset;
class TMySQLServer;
} // namespace mysqlaccess

namespace quarim {

// The SQL window's texts, history and rules that need no window.
namespace sqlview {

inline const QString kFormPos = QStringLiteral("SQLView_Form_Pos");
inline const QString kPlacement = QStringLiteral("Placement");
inline const QString kEditorHeight = QStringLiteral("mmoSQL.Height");
inline const QString kSplitterTop = QStringLiteral("splVertical.Top");
inline const QString kSaveCurrent = QStringLiteral("Do you want to save the current query?");
inline const QString kSaveChanges = QStringLiteral("Do you want to save your changes to the sql?");
inline const QString kFileFilter = QStringLiteral("All Files (*.*)|*.*|Qry Files (*.qry)|*.qry|SQL Files (*.sql)|*.sql");
constexpr int kFileFilterIndex = 3; // SQL files
inline const QString kDefaultExt = QStringLiteral(".sql");
constexpr int kEditorDefaultHeight = 99;
constexpr int kEditorMinHeight = 50;
constexpr int kHistoryLineHeight = 15;
constexpr int kHistoryMaxLines = 4;
constexpr int kHistoryDropDownCount = 8;

QString PlacementSection(const QString& connectionName, const QString& databaseName);
QString Caption(const QString& connectionName, const QString& databaseName);
QString CaptionWithFile(const QString& connectionName, const QString& databaseName, const QString& fileName);
// The open and save dialogs of SQL files: SQL files preselected, ".sql" added to a
// name without an extension.
platform::FileDialogRequest SqlFileRequest(const QString& caption, const QString& folder);

// Every run's text, newest first; unlimited and with duplicates.
class SQLHistory {
public:
    void Add(const QStringList& lines) { m_entries.insert(m_entries.begin(), lines); }
    int Count() const { return int(m_entries.size()); }
    const QStringList& Entry(int index) const { return m_entries.at(size_t(index)); }
    // The drop-down's item height: 0 past the end, 15 for the edit field, else 15
    // per line, at most four lines.
    int MeasureItem(int index) const;

private:
    std::vector<QStringList> m_entries;
};

// Whether a result may be written back, as its dataset found: table is the one
// table its rows are written to, quoted for the server's statements; reason says
// why not.
struct Editability {
    bool editable = false;
    QString table;
    QString reason;
};
Editability ResultEditability(mysqlaccess::TMySQLDataset& result);

// A result query's statements over [TABLENAME], which the result fills in once it
// proves editable; a written row is found again by its table's key.
void PrepareResultQuery(mysqlaccess::TMySQLDataset& query, const QString& selectTemplate);
// Points the query's writes at the result's one keyed table, or makes it read-only.
void ApplyEditability(mysqlaccess::TMySQLDataset& query, const Editability& result);

// How a script's file holds its text, so that it goes back to disk as it came: its
// encoding and byte order mark, its line breaks and whether the last line has one.
// A file may end its lines in more than one way: a line the user did not edit goes
// back with its own break, a new one with the file's first. A new file is UTF-8
// with CR LF lines.
struct TextFileForm {
    platform::TextEncoding encoding = platform::TextEncoding::Utf8;
    bool bom = false;
    QString lineBreak = QStringLiteral("\r\n");
    bool finalBreak = true;
    // The lines as last read or written, and the break that ended each (the last
    // one's empty when the file ends without one).
    QStringList lines;
    QStringList breaks;

    // The break each of `lines` is written with.
    QStringList breaksFor(const QStringList& newLines) const;
    // This form once `newLines` are written in it.
    TextFileForm writtenAs(const QStringList& newLines) const;
};
// The text as lines in the file's form, readable by the owner alone (typed SQL may
// hold a password), replacing the file only when written whole. A character the
// form's encoding cannot hold fails the write, naming its line (UnfitLine first
// tells which line that is, 0 when none).
platform::Outcome WriteLines(const QString& fileName, const QStringList& lines, const TextFileForm& form = {});
int UnfitLine(const QStringList& lines, const TextFileForm& form);
// The file's lines (any line ends) and form, or why they were not read: a missing
// file, a link, a pipe, a device, a folder, or one larger than an SQL text can be.
// The text is read as its byte order mark declares or as UTF-8; bytes that are no
// UTF-8 make it ask through `ui` which encoding the file is in (declined: the user
// cancelled, or the box said why the bytes are no text of the answer).
struct SqlFileRead {
    QStringList lines;
    TextFileForm form;
    QString error;
    bool declined = false;
    bool ok() const { return error.isEmpty() && !declined; }
};
SqlFileRead ReadLines(platform::UiService& ui, const QString& fileName);

// Where the SQL of windows closed unsaved without the user (a logout, a signal) is
// kept: a file beside the settings file.
QString RecoveryFilePath(const QString& settingsFile);
// Appends a window's text to that file under a comment naming the window and the
// moment. The file is the owner's alone and replaced whole, so a full disk leaves
// what it held before. The reason when it could not be kept, empty when kept.
[[nodiscard]] QString AppendRecoveredSql(const QString& recoveryFile, const QString& window, const QString& text,
                                         const QDateTime& at);

// At a session's end: the window's unsaved SQL appended to the recovery file beside
// the settings file, or, when it cannot be, the window and the reason said as an
// error (after the session's end, on stderr). False when not kept.
bool KeepRecoveredSql(platform::UiService& ui, const QString& settingsFile, const QString& window, const QString& text);

} // namespace sqlview
} // namespace quarim
