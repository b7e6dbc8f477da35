#pragma once

#include "admin/shell/reports/reporttemplate.h"

#include <QPageLayout>
#include <QString>

#include <memory>

class QTextDocument;
class QWidget;

namespace quarim {

class TReportServers;
struct DisplayFormats;

// The program's one report: its template and where printing goes. Printing runs
// the template's SQL on a server and lays the rows out as a table, its dates and
// times in the program's formats.
class TppReport {
public:
    enum class TDeviceType { Screen, PDFFile };

    explicit TppReport(const DisplayFormats& formats)
        : m_formats(formats)
    {
    }

    TReportTemplate Template;
    TDeviceType DeviceType = TDeviceType::Screen;
    QString TextFileName; // the PDF file of TDeviceType::PDFFile
    int PageLimit = 0;    // 0: no limit

    // An empty template, printing to the screen.
    void Reset();
    static QPageLayout PageLayout();
    // The rows of the template's SQL, run by the designer's query data view on
    // "ThisDB", as a document; errors raise.
    std::unique_ptr<QTextDocument> BuildDocument(TReportServers& servers) const;
    // Builds the document and shows it in the preview, or writes the PDF file.
    void Print(TReportServers& servers, QWidget* parent);

private:
    const DisplayFormats& m_formats;
};

} // namespace quarim
