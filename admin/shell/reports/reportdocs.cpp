/*
 * Decides where the designer's save command writes a report template and whether the database
 * learns of it. CustomSaveDoc compares the chosen file's folder with the database's default report
 * folder through SameFolder, and asks the user through the UI service when they differ. It writes
 * with TReportTemplate::SaveToFile and, for files that end up in the default folder, registers a
 * TAdmReport with the database and the optional window. The other functions build the captions and
 * messages that this flow shows.
 */
#include "admin/shell/reports/reportdocs.h"

#include "admin/shell/reports/reporttemplate.h"
#include "mysqlaccess/model/admmodel.h"
#include "platform/files.h"
#include "platform/uiservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quarim::reportdocs {

using mysqlaccess::TAdmDatabase;
using mysqlaccess::TAdmReport;

namespace {

const QString kInfoCaption = QStringLiteral("Information");

QString folderOf(const QString& fileName)
{
    // The absolute path plus a closing "/", matching DefaultFolder, which also ends in "/".
    return QFileInfo(fileName).absolutePath() + QLatin1Char('/');
}

// The file name without folder and extension.
QString reportName(const QString& fileName)
{
    const QString file = QFileInfo(fileName).fileName();
    // The extension is removed without regard to case, so "Sales.RTM" gives "Sales"; any other
    // extension stays part of the name.
    return file.endsWith(kExtension, Qt::CaseInsensitive) ? file.left(file.size() - kExtension.size()) : file;
}

TAdmReport* addReport(TAdmDatabase& database, ReportWindowPort* window, const QString& fileName)
{
    // The report joins the database first; a null window only skips telling the window.
    TAdmReport* report = database.Reports.AddItem(&database);
    report->FileName = fileName;
    report->Name = reportName(fileName);
    if (window)
        window->AddReportItem(report);
    return report;
}

} // namespace

QString DefaultFolder(const TAdmDatabase& database)
{
    return QDir::cleanPath(database.SaveFolder()) + QLatin1Char('/');
}

bool SameFolder(const QString& a, const QString& b)
{
    // cleanPath drops doubled and trailing separators, so "/q/Shop/" and "/q/shop" compare equal.
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

QString CaptionForFile(const QString& defaultFolder, const QString& fileName)
{
    if (!SameFolder(folderOf(fileName), defaultFolder))
        return kCaptionPrefix + fileName;
    return kCaptionPrefix + reportName(fileName);
}

QString OtherFolderQuestion()
{
    return QStringLiteral("You have selected a directory other than the default for reports in this database. \n\r"
                          "Quarim will not be able to show this report in the Database Window. Choose\n\r"
                          "[Yes]    save to default report directory\n\r"
                          "[OK]     save to the directory you selected\n\r"
                          "[Cancel] cancel save operation");
}

QString FileExistsText(const QString& path)
{
    return QStringLiteral("The file ") + path + QStringLiteral(" already exists.  Please select another file name.");
}

bool ValidReportName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // Blank, "." and ".." are tested on the trimmed name, the slash and NUL on the name as given.
    return !trimmed.isEmpty() && trimmed != QLatin1String(".") && trimmed != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString InvalidNameText(const QString& name)
{
    return QLatin1Char('"') + name + QStringLiteral("\" is either invalid or the report file already exists.");
}

bool CustomSaveDoc(platform::UiService& ui, TAdmDatabase& database, ReportWindowPort* window, TReportTemplate& report,
                   const QString& fileName, QString* caption)
{
    // A file the database already lists is only rewritten: no item is added and the caption is
    // left alone.
    if (database.FindReportByFile(fileName)) {
        report.SaveToFile(fileName);
        return true;
    }
    const QString name = reportName(fileName);
    if (!ValidReportName(name)) {
        ui.showMessage(kInfoCaption, InvalidNameText(name));
        return false;
    }
    const QString defaultFolder = DefaultFolder(database);
    if (SameFolder(folderOf(fileName), defaultFolder)) {
        // A database's first report makes its folder.
        QDir().mkpath(defaultFolder);
        report.SaveToFile(fileName);
        TAdmReport* added = addReport(database, window, fileName);
        if (caption)
            *caption = kCaptionPrefix + added->Name;
        return true;
    }
    const platform::MsgButton answer = ui.messageBox(kInfoCaption, OtherFolderQuestion(), platform::MsgIcon::Information,
                                                     platform::MsgYes | platform::MsgOk | platform::MsgCancel, platform::MsgYes);
    // Ok writes to the chosen folder without registering the report, so the caption stays as it
    // was.
    if (answer == platform::MsgOk) {
        report.SaveToFile(fileName);
        return true;
    }
    if (answer != platform::MsgYes)
        return false;
    // Yes keeps the chosen file name but moves it into the default folder, and refuses rather than
    // overwrite a file already there.
    const QString path = defaultFolder + QFileInfo(fileName).fileName();
    if (platform::entryExists(path)) {
        ui.showMessage(kInfoCaption, FileExistsText(path));
        return false;
    }
    QDir().mkpath(defaultFolder);
    // SaveToFile throws before addReport runs, so a failed write adds no report.
    report.SaveToFile(path);
    TAdmReport* added = addReport(database, window, path);
    if (caption)
        *caption = kCaptionPrefix + added->Name;
    return true;
}

} // namespace quarim::reportdocs
