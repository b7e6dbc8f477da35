#pragma once

#include "workstation/cash/report/report.h"
#include "workstation/core/journal/cashlogger.h"

#include <QString>

namespace workstation {

class CWorksmena;
class DbConnection;

// A loader that reads one head row and, when it has a rows statement, one
// "subbody" per row below "pays", into the element named for its document.
// Both statements are made once, from the shift as it stands at construction.
class ShiftDocumentLoader : public CReportLoaderDataSet, protected CLogBase {
public:
    CXML* Load() override;

    const QString& HeadSql() const { return m_theSQLHead; }
    const QString& PaysSql() const { return m_theSQLPays; }

protected:
    struct Texts {
        QByteArray element;  // "mc12", "mc12beznal", "SVOD", "km6"
        QString loadLine;    // the first log line of a load
        QString rowsFailure; // logged when the rows statement fails
    };
    ShiftDocumentLoader(DbConnection* connection, ILogger* logger, Texts texts);
    // Text for a quoted SQL literal: the server's escaping, so a quote in a name
    // cannot end the literal.
    QByteArray Quoted(const QString& text) const;

    DbConnection* m_connection;
    QString m_theSQLHead;
    QString m_theSQLPays; // empty: no rows

private:
    Texts m_texts;
};

// The cash MC-12 of a shift; the shift's figures must hold LoadDataMC12 and LoadCashData.
class CReportLoaderFromPayments_MC12 : public ShiftDocumentLoader {
public:
    CReportLoaderFromPayments_MC12(DbConnection* connection, CWorksmena* shift, ILogger* logger);
};

// The cashless MC-12; the figures must hold LoadDataMC12beznal and LoadCashData.
class CReportLoaderFromPayments_MC12beznal : public ShiftDocumentLoader {
public:
    CReportLoaderFromPayments_MC12beznal(DbConnection* connection, CWorksmena* shift, ILogger* logger);
};

// The consolidated reference of the shift's day; the figures must hold
// LoadDataForSvodSpav and LoadCashData.
class CReportLoaderFromPaymentsSvod : public ShiftDocumentLoader {
public:
    CReportLoaderFromPaymentsSvod(DbConnection* connection, CWorksmena* shift, ILogger* logger);
};

// The KM-6 of a shift: its `report_km6` row.
class CReportLoaderKM6 : public ShiftDocumentLoader {
public:
    CReportLoaderKM6(DbConnection* connection, CWorksmena* shift, ILogger* logger);
};

} // namespace workstation
