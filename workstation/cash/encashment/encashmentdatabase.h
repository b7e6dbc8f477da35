#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class UiService;
}

namespace workstation {

class DbConnection;

// An amount of both groups of shift money: the own company's (ВЕГ, columns
// "_mrv") and the agents'. Roubles, as the shift rows keep them.
struct EncashmentPair {
    double mrv = 0;
    double agents = 0;
    double sum() const { return mrv + agents; }
};

// What the entry dialog shows: the remains at the start, the revenue of the
// shift, the amount typed, the remains at the end and the revenue since the last
// encashment.
struct EncashmentFigures {
    QDate shiftDate;
    EncashmentPair begin;
    EncashmentPair revenue;
    EncashmentPair encash;
    EncashmentPair rest;
    EncashmentPair sinceLast;

    // The remains at the end follow every typed amount.
    void Recalculate();
};

// The entry dialog "Инкассация"; the null object is a dialog closed with
// "Закрыть".
class EncashmentEntryDialog {
public:
    virtual ~EncashmentEntryDialog() = default;
    // The amounts typed when "Выполнить" closed it; nothing for "Закрыть".
    virtual std::optional<EncashmentPair> Run(const EncashmentFigures& figures)
    {
        (void)figures;
        return std::nullopt;
    }
};

// The encashment of one shift: the check that it is still owed, the figures of
// the entry dialog and the stored amounts.
class CEncashmentDatabase {
public:
    // shiftDateKey: the shift's day as "yyyymmdd".
    CEncashmentDatabase(DbConnection& connection, int depart, int number, int cashId, int operId, const QString& shiftDateKey,
                        int shiftNumber);

    // 1 when the dialog ran (or the encashment was entered before), -1 when the
    // store failed.
    int EnterEncashment(platform::UiService& ui, EncashmentEntryDialog& dialog);
    // -1 when the query failed, 1 when the shift has no row still without an
    // encashment, 0 when it has one.
    int CheckEntered(QString* error = nullptr); // the server's text of a failure (-1) into error
    // 1 read, 0 failed; the outputs stay as preset otherwise.
    int GetOpeningRemains(double& own, double& agents);
    void GetRevenue(const QString& shiftDateKey, double& own, double& agents);
    void GetPreviousRevenue(double& agents, double& own);

    // The figures the dialog opens with, and the texts of what could not be read.
    EncashmentFigures Figures();
    const QStringList& Errors() const { return m_errors; }

private:
    QString shiftRowCondition() const;

    DbConnection& m_connection;
    int m_cashId;
    int m_operId;
    QString m_shiftDate;
    int m_depart;
    int m_number;
    int m_shiftNumber;
    QStringList m_errors;
};

} // namespace workstation
