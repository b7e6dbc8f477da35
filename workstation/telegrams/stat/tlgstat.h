#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace workstation {

class DbConnection;

// What one telegraph statistics sheet covers and names.
struct TlgStatRequest {
    QDate begin;
    QDate end;
    QString mainDatabase; // [COMMON] DatabaseName: payments and client types live there
    int depart = 0;       // WorkPlaceDepart
    int number = 0;       // WorkPlaceNumber
    QString operName;     // the operator on duty signs the sheet
};

// " and …" limiting tlg rows to the days of the period, by their send time.
QString TlgStatPeriodSql(QDate begin, QDate end, const QString& mainDatabase);
// The union of charged telegrams by client type and region with a zero row for
// every client type and region; empty when the main database name is unusable.
QString TlgStatTariffedSql(const QString& mainDatabase, const QString& period);

// Revenue and statistics of the outgoing telegrams of the period: charged ones by
// client type and region, uncharged ones by type, annulled ones. Runs on the
// telegram connection (its temporary tables are private to it). Nothing when a
// statement fails; the database's error text is then in `error`.
std::optional<QString> BuildTlgStatSheet(DbConnection& tlg, const TlgStatRequest& request, QString* error = nullptr);

inline const QString kTlgStatError = QStringLiteral("Ошибка формирования статистики телеграфа:");

} // namespace workstation
