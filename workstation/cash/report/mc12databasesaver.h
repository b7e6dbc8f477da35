#pragma once

#include "workstation/cash/report/report.h"
#include "workstation/cash/shift/worksmena.h"

namespace platform {
class UiService;
}

namespace workstation {

class WorkJournal;

// Stores a closed shift's MC-12 results: the closing figures into the shift's own
// `report_mc12` row and one `report_mc12pay` row per payment group referring to
// that row's id. All of it or nothing: one transaction; a failure is logged,
// recorded in the work journal and shown to the operator.
class CReportSaverToDatabase_MC12 : public CReportSaverToDatabase {
public:
    CReportSaverToDatabase_MC12(platform::UiService& ui, DbConnection* connection, ILogger* logger,
                                WorkJournal* journal = nullptr);
    void Save(CElement* tree) override;

    // The `mc12_id` the rows of the last Save refer to (0 before).
    int32_t Mc12Id() const { return m_mc12Id; }

private:
    void fail(const QString& logText, QString serverText);

    platform::UiService& m_ui;
    WorkJournal* m_journal;
    int32_t m_mc12Id = 0;
};

// What follows the Z report: the shift's figures, then its MC-12 results stored.
class Mc12ShiftResults : public ShiftCloseResults {
public:
    Mc12ShiftResults(platform::UiService& ui, WorkJournal& journal)
        : m_ui(ui)
        , m_journal(journal)
    {
    }
    void Run(CWorksmena& shift) override;

private:
    platform::UiService& m_ui;
    WorkJournal& m_journal;
};

} // namespace workstation
