#pragma once

#include "admin/shell/reports/mysqlsession.h"
#include "admin/shell/widgets/reports/tppreport.h"

#include <QString>

#include <functional>

class QWidget;

namespace platform {
class UiService;
} // namespace platform

namespace mysqlaccess {
class TAdmDatabase;
class TMySQLServer;
} // namespace mysqlaccess

namespace quarim {

class ReportWindowPort;
class TppDesigner;

// The main window's report designer objects: the connection "ThisDB" that reports
// run on, the one report, the designer's data session, the database whose reports
// the designer serves with its window, and the designer's open, save and close
// handlers. The designer and its dialogs ask the user through `ui`.
class TReportObjects {
public:
    // `formats`: the settings', which the report shows its dates and times in.
    TReportObjects(platform::UiService& ui, mysqlaccess::TMySQLServer& thisDB, const DisplayFormats& formats);
    ~TReportObjects();

    platform::UiService& Ui() { return m_ui; }
    mysqlaccess::TMySQLServer& ThisDB() { return m_thisDB; }
    TppReport& ppReport() { return m_report; }
    TReportServers& Servers() { return m_servers; }
    TdaMySQLSession& Session() { return m_session; }

    // Set by the database window that connects the designer; not owned.
    mysqlaccess::TAdmDatabase* ReportDatabase = nullptr;
    ReportWindowPort* ReportWindow = nullptr;
    // The designer's Help > Contents.
    std::function<void()> OnReportHelp;

    // The designer while it is shown (tests drive it); the designer sets it.
    TppDesigner* Designer() const { return m_designer; }
    void SetDesigner(TppDesigner* designer) { m_designer = designer; }

    // The designer's handlers; `designer` is its window, whose title names the file.
    void ppDesignerCustomOpenDoc(QWidget& designer, const QString& fileName);
    // False when nothing was saved.
    [[nodiscard]] bool ppDesignerCustomSaveDoc(QWidget& designer, const QString& fileName);
    // False keeps the designer open; `save` is the designer's File > Save.
    bool ppDesignerCloseQuery(const std::function<bool()>& save);
    void ppDesignerClose();

private:
    platform::UiService& m_ui;
    mysqlaccess::TMySQLServer& m_thisDB;
    TReportServers m_servers;
    TdaMySQLSession m_session;
    TppReport m_report;
    TppDesigner* m_designer = nullptr;
};

} // namespace quarim
