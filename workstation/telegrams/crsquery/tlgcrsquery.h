#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/telegrams/exchange/tlgexchange.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class UiService;
}

namespace workstation {

class DbConnection;
class WorkJournal;

// The four kinds of request the switching centre answers, in list order.
const QStringList& CRSQueryTypes();
inline const QString kDefaultCRSQueryType = QStringLiteral("КОП ИСХ");

// The channel/sector field as "%06d/%02d": index of at most six digits and a sector.
// Text that cannot be read is cleared, unless `forced`, when it counts as zeros.
QString NormalizeIndexSector(const QString& text, bool forced);
// The telegram number field as "%04d", the same way.
QString NormalizeTlgNumber(const QString& text, bool forced);

// The stored text of one request, with the place of its query line.
struct CRSQueryText {
    QString text; // '<' and '>' stand for CR and LF until the file is written
    int textPos = 0;
    int textLen = 0;
};
CRSQueryText BuildCRSQueryText(int centreIndex, const QString& queryType, const QString& indexSector, const QString& number,
                               QDate date);

struct CRSQueryServices {
    DbConnection& tlg;
    WorkJournal& journal;
    platform::UiService& ui; // what a failure is told through
    TlgFileExchange& exchange;
    int depart = 0; // `os`
    int number = 0; // `tws`
    std::function<TlgOperator()> oper;
};

// Stores a request as an outgoing row and queues its file for the link program.
class TlgCRSQuery {
public:
    explicit TlgCRSQuery(CRSQueryServices services);

    // The new row's id; 0 after "Ошибка записи в БД телеграмм" (journalled and shown).
    int InsertCRSQueryTlg(int centreIndex, const QString& queryType, const QString& indexSector, const QString& number,
                          QDate date);
    // InsertCRSQueryTlg, then the row's exchange file; the new id or 0.
    int Execute(int centreIndex, const QString& queryType, const QString& indexSector, const QString& number, QDate date);

private:
    int failed();

    CRSQueryServices m_s;
    DbQuery m_query;
};

} // namespace workstation
