#pragma once

#include "platform/outcome.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace workstation {

class DbConnection;
class ReportText;

// The operator on duty with the workplace's printer, as the shift report window
// reads them once: the operator report's heading and the print routine's choice.
struct OperatorPrinterRow {
    bool read = false; // false when the statement failed or found no row
    QString operName;
    QString operCode;
    QString cashSection;
    int printerType = 0;
    int printerIndex = 0;
};

OperatorPrinterRow ReadOperatorPrinterRow(DbConnection& connection, int depart, int number, int operatorId);

// One operator report: the shift of this workplace and the payments' source.
struct OperatorReportRequest {
    int depart = 0;
    int number = 0;
    int operatorId = 0; // written into the payments statement as a constant only
    int shiftNumber = 0;
    QDate date;
    QString startText;
    QString endText;
    bool useArchive = false;
    QStringList archiveTables; // the selected archive tables, in list order
    OperatorPrinterRow operatorRow;
};

// Writes the operator report into `text` (emptied first): one block per cash
// register of the shift, then the shift's totals. Fails with the reason when the
// archive is asked for and no archive table is chosen, or a statement fails.
platform::Outcome MakeOperatorReport(DbConnection& connection, const OperatorReportRequest& request, ReportText& text);

} // namespace workstation
