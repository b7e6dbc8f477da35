#pragma once

#include <QString>

namespace platform {
class UiService;
} // namespace platform

namespace mysqlaccess {
class TAdmDatabase;
struct TAdmReport;
} // namespace mysqlaccess

namespace quarim {

class TReportTemplate;

// The database window whose report list the designer adds a newly saved report to.
class ReportWindowPort {
public:
    virtual ~ReportWindowPort() = default;
    virtual bool AddReportItem(mysqlaccess::TAdmReport* report) = 0;
};

// What the report designer's open and save commands decide, apart from any window.
namespace reportdocs {

inline const QString kExtension = QStringLiteral(".rtm");
inline const QString kFilter = QStringLiteral("Report files (*.rtm)|*.rtm");
inline const QString kSaveQuestion = QStringLiteral("Do you want to save the report?");
inline const QString kCaptionPrefix = QStringLiteral("Quarim Report: ");
inline const QString kNewCaption = QStringLiteral("Quarim Report: [New]");

// The database's report folder, with a closing "/".
QString DefaultFolder(const mysqlaccess::TAdmDatabase& database);
// Same folder, compared without case.
bool SameFolder(const QString& a, const QString& b);
// The designer caption for a template file: the bare name inside the default
// folder, the full path elsewhere.
QString CaptionForFile(const QString& defaultFolder, const QString& fileName);
QString OtherFolderQuestion();
QString FileExistsText(const QString& path);
// A report's name (the file name without folder and extension) is one file-name
// component that is not blank.
bool ValidReportName(const QString& name);
QString InvalidNameText(const QString& name);

// Saves the template under fileName as the designer's save command does: a file
// the database knows is just written; a new one in the default folder, or one the
// user sends there, becomes a report of the database and an item of `window`.
// Returns false when nothing was saved; `caption` gets the designer's new caption
// when it changes. Write errors raise.
[[nodiscard]] bool CustomSaveDoc(platform::UiService& ui, mysqlaccess::TAdmDatabase& database, ReportWindowPort* window,
                                 TReportTemplate& report, const QString& fileName, QString* caption);

} // namespace reportdocs
} // namespace quarim
