#pragma once

#include "admin/shell/reports/reporttemplate.h"

#include <QPageLayout>
#include <QString>

#include <memory>

class QTextDocument;
class QWidget;

namespace mysqlaccess {
class TMySQLServer;
} // namespace mysqlaccess

namespace quarim {

// The program's one report: its template and where printing goes. Printing runs
// the template's SQL on a server and lays the rows out as a table.
class TppReport {
public:
    enum class TDeviceType { Screen, PDFFile };

    TReportTemplate Template;
    TDeviceType DeviceType = TDeviceType::Screen;
    QString TextFileName; // the PDF file of TDeviceType::PDFFile
    int PageLimit = 0;    // 0: no limit

    // An empty template, printing to the screen.
    void Reset();
    static QPageLayout PageLayout();
    // The rows of the template's SQL on the server as a document; errors raise.
    std::unique_ptr<QTextDocument> BuildDocument(mysqlaccess::TMySQLServer& server) const;
    // Builds the document and shows it in the preview, or writes the PDF file.
    void Print(mysqlaccess::TMySQLServer& server, QWidget* parent);
};

} // namespace quarim
