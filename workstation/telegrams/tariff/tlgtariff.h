#pragma once

#include "workstation/core/ports/paymenthandoff.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace workstation {

class DbQuery;

// One row of `tarif` or `mtarif` with its value for the telegram at hand.
struct TariffRow {
    int id = 0;
    int grade = 0;
    int action = 0;
    int formulaType = 0;
    QString menu;
    QString twsName;
    qint64 value = 0; // kopecks; 0 when the table has no such column
};

// What the entry form knows when it prices a telegram.
struct TariffInputs {
    int clientType = 0;
    int region = 0;
    int transKind = 1;
    int chargeWords = 0;
    int tenCount = 0;
    int groupCount = 0;
    bool tariffable = false;
    bool international = false;
    QSet<int> checkedMarks;    // ids of the checked service marks
    QSet<int> checkedServices; // ids of the checked extra services
    // Grid texts.
    QString cashNumber;
    QString destination; // settlement, province and district
    QString addressee;
    QString categoryComment;
    QString regionName;
    QString clientName;
    // The workplace's payment type codes.
    int payTypeCode = 0;
    int payTypeCodeM = 0;
};

struct TariffResult {
    qint64 baseSum = 0;
    qint64 extraSum = 0;
    qint64 totalSum = 0;
    QString costColumns; // ",`NAME`=cost" for each applied row that names a column
    bool copyPrintWanted = false;
    int tlgPayCode = 0;
    QList<QPair<QString, QString>> gridRows; // (label, value) after the grid's first row
    QString wordsPanel;                      // second status panel
    QString sumPanel;                        // third status panel
};

// The destination's tariff region by the first three characters of its index.
struct TariffRegion {
    int country = 0;
    QString countryName; // the country label
    int region = 0;
    QString regionName;
    bool homeRegion = false; // region 1: the country label is not drawn bold
};
// Nothing when the index has no region (or the query failed).
std::optional<TariffRegion> GetTariffData(DbQuery& query, const QString& index);

// "v" + client + region + kind (domestic) or "v1" + region + kind (international).
QString TariffColumnName(const TariffInputs& in);
// Rows of "select * from tarif" (or mtarif) in the order the server gives them.
// False when the query failed.
bool LoadTariffRows(DbQuery& query, bool international, const QString& valueColumn, std::vector<TariffRow>& rows);

// The price of a telegram: which tariff rows apply and how. The last per-word
// cost is one value for the whole program.
class TlgTariff {
public:
    // `badColumn` hears of a tariff row whose cost column name is not usable.
    // `handoff` keeps the last per-word cost beyond one reckoning (the entry form's
    // is the core's; a tariff of its own otherwise).
    explicit TlgTariff(std::function<void(const QString&)> badColumn = {},
                       std::shared_ptr<PaymentHandoff> handoff = std::make_shared<PaymentHandoff>());

    TariffResult GetToPayment(const TariffInputs& in, const std::vector<TariffRow>& rows) const;
    static bool RowApplies(const TariffRow& row, const TariffInputs& in);

    qint64 LastPerWordCost() const;
    void ResetLastPerWordCost(); // tests

private:
    void AddCost(const TariffRow& row, const TariffInputs& in, TariffResult& r) const;
    std::function<void(const QString&)> m_badColumn;
    std::shared_ptr<PaymentHandoff> m_handoff;
};

} // namespace workstation
