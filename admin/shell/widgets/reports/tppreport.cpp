/*
 * Turns a report template into a printable document. The template's SQL is run through a query
 * data view, and the result's fields are matched to the template's columns. A title and a table
 * with a bold header row and one row per record are then written into a QTextDocument. Print
 * either writes that document to a PDF file or shows it in a print preview, both on an A4
 * landscape page with the template's margins.
 */
#include "admin/shell/widgets/reports/tppreport.h"

#include "admin/shell/displayformats.h"

#include "admin/shell/reports/mysqlsession.h"

#include "mysqlaccess/mysqldataset.h"
#include "platform/printing/widgets/documentprinter.h"

#include <QPageSize>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <stdexcept>
#include <vector>

namespace quarim {

using mysqlaccess::TMySQLDataset;

namespace {

const QString kPreviewCaption = QStringLiteral("Print Preview");
constexpr double kTitlePoints = 14;
constexpr double kBodyPoints = 9;

// One printed column: the position of its field in the dataset, its header text and its width in
// millimetres.
struct PrintedColumn {
    int fieldIndex;
    QString caption;
    int widthMm;
};

// With no template columns, every dataset field is printed under its own name at the default
// width. Otherwise each template column is matched to the first dataset field whose name equals it
// regardless of case. A column that matches no field throws, so no document is built.
std::vector<PrintedColumn> printedColumns(const TReportTemplate& report, const TMySQLDataset& data)
{
    std::vector<PrintedColumn> columns;
    if (report.Columns.empty()) {
        for (int i = 0; i < data.FieldCount(); ++i)
            columns.push_back({i, data.Fields(i)->FieldName(), TReportTemplate::kDefaultColumnWidthMm});
        return columns;
    }
    for (const TReportColumn& column : report.Columns) {
        int index = -1;
        for (int i = 0; i < data.FieldCount() && index < 0; ++i)
            if (data.Fields(i)->FieldName().compare(column.FieldName, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0)
            throw std::runtime_error(QStringLiteral("Field '%1' not found").arg(column.FieldName).toStdString());
        columns.push_back({index, column.Caption, column.WidthMm});
    }
    return columns;
}

} // namespace

// Returns to an empty template shown on screen, with no text file name and a PageLimit of 0.
void TppReport::Reset()
{
    Template.Clear();
    DeviceType = TDeviceType::Screen;
    TextFileName.clear();
    PageLimit = 0;
}

QPageLayout TppReport::PageLayout()
{
    const double m = TReportTemplate::kMarginMm;
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(m, m, m, m), QPageLayout::Millimeter);
}

std::unique_ptr<QTextDocument> TppReport::BuildDocument(TReportServers& servers) const
{
    // The template's SQL lines are joined with newlines, and the query is opened before anything
    // is written, so a query or column error throws before the document exists.
    TdaMySQLQueryDataView view(servers, kThisDB);
    view.SQLChanged(kThisDB, Template.SQL.join(QLatin1Char('\n')));
    TMySQLDataset& data = view.Query();
    data.Open();
    const std::vector<PrintedColumn> columns = printedColumns(Template, data);

    auto document = std::make_unique<QTextDocument>();
    QFont font = document->defaultFont();
    font.setPointSizeF(kBodyPoints);
    document->setDefaultFont(font);
    QTextCursor cursor(document.get());
    QTextCharFormat titleFormat;
    titleFormat.setFontPointSize(kTitlePoints);
    titleFormat.setFontWeight(QFont::Bold);
    cursor.insertText(Template.Title, titleFormat);
    cursor.insertBlock();
    // Without columns, the document holds only the title.
    if (columns.empty())
        return document;

    QTextTableFormat tableFormat;
    tableFormat.setHeaderRowCount(1);
    tableFormat.setCellPadding(2);
    tableFormat.setBorder(0.5);
    tableFormat.setBorderCollapse(true);
    // Widths become shares of the table, each counted as at least 1. Widths of 20, 40 and 0 give a
    // total of 61 and shares of about 32.8, 65.6 and 1.6 percent.
    int totalWidth = 0;
    for (const PrintedColumn& c : columns)
        totalWidth += std::max(1, c.widthMm);
    QList<QTextLength> widths;
    for (const PrintedColumn& c : columns)
        widths << QTextLength(QTextLength::PercentageLength, 100.0 * std::max(1, c.widthMm) / totalWidth);
    tableFormat.setColumnWidthConstraints(widths);
    QTextTable* table = cursor.insertTable(1, int(columns.size()), tableFormat);
    QTextCharFormat headFormat;
    headFormat.setFontWeight(QFont::Bold);
    for (int c = 0; c < int(columns.size()); ++c)
        table->cellAt(0, c).firstCursorPosition().insertText(columns[size_t(c)].caption, headFormat);
    // DECIMAL columns keep their scale.
    std::vector<int> scales;
    // -1 marks a column without a scale; each column's scale is passed to formatValue along with
    // its values.
    for (const PrintedColumn& c : columns) {
        const mysqlaccess::TFieldInfo* info = data.FieldInfoOf(data.Fields(c.fieldIndex));
        const bool decimal = info
            && (info->FieldType == mysqlaccess::mysqltype::kNewDecimal || info->FieldType == mysqlaccess::mysqltype::kDecimal);
        scales.push_back(decimal ? int(info->Decimals) : -1);
    }
    // Each record appends one table row after the header row.
    for (data.First(); !data.Eof(); data.Next()) {
        table->appendRows(1);
        const int row = table->rows() - 1;
        for (int c = 0; c < int(columns.size()); ++c) {
            const mysqlaccess::TField* field = data.Fields(columns[size_t(c)].fieldIndex);
            table->cellAt(row, c).firstCursorPosition().insertText(
                m_formats.formatValue(field->Value(), field->DataType(), scales[size_t(c)]));
        }
    }
    return document;
}

void TppReport::Print(TReportServers& servers, QWidget* parent)
{
    const std::unique_ptr<QTextDocument> document = BuildDocument(servers);
    // A PDF target throws with the printer's error text when printing fails; every other device
    // type gets the preview.
    if (DeviceType == TDeviceType::PDFFile) {
        QString error;
        if (platform::PrintDocument(*document, PageLayout(), platform::TextPrintTarget{-1, TextFileName}, &error)
            != platform::TextPrintResult::Printed)
            throw std::runtime_error(QStringLiteral("Cannot print to \"%1\": %2").arg(TextFileName, error).toStdString());
        return;
    }
    platform::PreviewDocument(*document, PageLayout(), kPreviewCaption, parent);
}

} // namespace quarim
