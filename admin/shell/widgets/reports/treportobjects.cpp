/*
 * Connects the main window's report designer to the connection "ThisDB". The constructor builds,
 * in order, a server list that names only that connection, a data session over the list, and the
 * report. The designer handlers load the report's template from a file and save it back. Saving
 * goes through the report database when one is set and straight to the file otherwise. Closing
 * asks about unsaved changes, and the designer's close shuts the connection.
 */
#include "admin/shell/widgets/reports/treportobjects.h"

#include "admin/shell/reports/reportdocs.h"
#include "mysqlaccess/model/admmodel.h"
#include "platform/uiservice.h"

namespace quarim {

TReportObjects::TReportObjects(platform::UiService& ui, mysqlaccess::TMySQLServer& thisDB, const DisplayFormats& formats)
    : m_ui(ui)
    , m_thisDB(thisDB)
    , m_servers(thisDB.services(),
                [this] {
                    // The server list takes its named servers from this lambda, and it can read
                    // m_thisDB because m_thisDB is declared before m_servers and so is set before
                    // it.
                    return std::vector<TNamedServer>{{kThisDB, &m_thisDB}};
                })
    , m_session(m_servers)
    , m_report(formats)
{
    // The session belongs to the main window from the start, so "ThisDB" is known.
    m_session.SetOwner(true);
}

TReportObjects::~TReportObjects() = default;

void TReportObjects::ppDesignerCustomOpenDoc(QWidget& designer, const QString& fileName)
{
    // With no report database set, the caption is built from an empty folder.
    const QString folder = ReportDatabase ? reportdocs::DefaultFolder(*ReportDatabase) : QString();
    designer.setWindowTitle(reportdocs::CaptionForFile(folder, fileName));
    m_report.Template.LoadFromFile(fileName);
}

bool TReportObjects::ppDesignerCustomSaveDoc(QWidget& designer, const QString& fileName)
{
    if (!ReportDatabase) {
        m_report.Template.SaveToFile(fileName);
        return true;
    }
    QString caption;
    if (!reportdocs::CustomSaveDoc(m_ui, *ReportDatabase, ReportWindow, m_report.Template, fileName, &caption))
        return false;
    if (!caption.isEmpty())
        designer.setWindowTitle(caption);
    return true;
}

bool TReportObjects::ppDesignerCloseQuery(const std::function<bool()>& save)
{
    // An unchanged template closes without asking.
    if (!m_report.Template.Modified)
        return true;
    const platform::MsgButton answer
        = m_ui.messageBox(QStringLiteral("Confirm"), reportdocs::kSaveQuestion, platform::MsgIcon::Question,
                          platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes);
    if (answer == platform::MsgCancel)
        return false;
    // A save that failed (told by the save) or was cancelled keeps the designer open.
    if (answer == platform::MsgYes)
        return save();
    // On No the changes are dropped, and clearing Modified marks the template as not needing a
    // save.
    m_report.Template.Modified = false;
    return true;
}

void TReportObjects::ppDesignerClose()
{
    m_thisDB.Close();
}

} // namespace quarim
