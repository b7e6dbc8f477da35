#pragma once

#include "platform/outcome.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace workstation {

class CashSubsystem;
class DbConnection;

// The documents of the shift report window.
enum class ShiftDocument { MC12, MC12Beznal, Svod, KM6 };

// The shift report window without its window: the grouping table `detail_list`,
// the shifts of a day, the documents as text and the saved file.
class ShiftReportMaker {
public:
    ShiftReportMaker(DbConnection& connection, CashSubsystem& cash);

    // Keeps `detail_list` one row per pay type taken (groupings reset when it is
    // rebuilt); false when neither the counts nor the rebuild could run.
    bool SyncDetailList();
    // The shift numbers of a day at this workplace; nullopt when the query fails.
    std::optional<QStringList> ShiftNumbers(const QDate& day);
    // The document of a shift, made with its own shift object; empty when its
    // loader fails.
    QString MakeDocument(ShiftDocument document, const QDate& day, int shiftNumber);

    static const QString kDetailListSql;

private:
    DbConnection& m_connection;
    CashSubsystem& m_cash;
};

// The document's lines as a 1251 file with CR LF line ends, replacing the file
// only when written whole.
platform::Outcome SaveReportText(const QString& path, const QString& text);

} // namespace workstation
