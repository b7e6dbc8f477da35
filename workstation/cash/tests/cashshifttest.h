#pragma once

// The cash subsystem with the real hub, the ombrin module program and the demo
// databases, up to the creation event.
#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/report/mc12databasesaver.h"
#include "workstation/cash/tests/registerticks.h"
#include "workstation/core/mainform/tests/ombrinhubtest.h"
#include "workstation/core/mainform/tests/ombrinlauncher.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace workstation::tests {

using namespace mainformtest;

class PanelView : public QuietView {
public:
    void SetStatusText(int panel, const QString& text) override { panels[panel] = text; }
    void SetWindowEnabled(bool enabled) override { windowEnabled = enabled; }
    void SetItemEnabled(const QString& item, bool enabled) override { items[item] = enabled; }

    std::map<int, QString> panels;
    std::map<QString, bool> items;
    bool windowEnabled = true;
};

struct FixedRemains : BeginRemainsPrompt {
    std::optional<std::pair<double, double>> remains;
    std::optional<std::pair<double, double>> Ask() override { return remains; }
};

struct CountingResults : ShiftCloseResults {
    int runs = 0;
    void Run(CWorksmena&) override { ++runs; }
};

class CashShiftTest : public OmbrinHubTest {
protected:
    void SetUp() override
    {
        OmbrinHubTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_db->exec("DELETE FROM report_mc12", "winzelk"));
        ASSERT_TRUE(m_db->exec("DELETE FROM report_km6", "winzelk"));
        ASSERT_TRUE(m_db->exec("UPDATE cashlist SET factory_number='106411' WHERE id_cash=1", "winzelk"));
    }

    // The start-up with cash use on (or off) up to the creation event.
    void start(bool useCash = true)
    {
        std::vector<std::pair<QByteArray, QByteArray>> edits;
        if (useCash)
            edits.emplace_back("UseCash=0", "UseCash=1");
        OmbrinHubTest::start(m_view, edits, [this](const CoreServices& core) {
            m_turn = core.registerTurn;
            CashHooks hooks;
            if (m_ticks)
                hooks.ticks = std::move(m_ticks);
            else
                hooks.ticks = std::make_unique<workstation::tests::RegisterTicks>(silences());
            auto remains = std::make_unique<FixedRemains>();
            m_remains = remains.get();
            hooks.beginRemains = std::move(remains);
            hooks.menu = std::move(m_menuHooks);
            auto results = std::make_unique<CountingResults>();
            m_results = results.get();
            if (m_storeResults)
                hooks.closeResults = std::make_unique<Mc12ShiftResults>(m_ui, core.journal);
            else
                hooks.closeResults = std::move(results);
            m_cash = std::make_shared<CashSubsystem>(core, std::move(hooks));
            WorkstationPorts ports;
            m_launcher = std::make_shared<OmbrinLauncher>();
            ports.launcher = m_launcher;
            ports.cashStartup = std::shared_ptr<CashStartupPort>(m_cash, &m_cash->Startup());
            ports.cashHub = std::shared_ptr<CashHubPort>(m_cash, &m_cash->Exchange());
            ports.workplace = std::shared_ptr<WorkplacePort>(m_cash, &m_cash->Record());
            return ports;
        });
    }

    // Asks the register's state, which its data alone answers. The register answers
    // in order, so what it sent before has come by then, such as the last 301 of the
    // identification (after its 223) that would end the next request a done completes.
    bool registerSettled()
    {
        int shift = 0;
        return m_cash->Cash().GetSmenaNumberKKM(shift) == 0;
    }

    PanelView m_view;
    std::shared_ptr<CashSubsystem> m_cash;
    FixedRemains* m_remains = nullptr;
    CountingResults* m_results = nullptr;
    std::unique_ptr<CashMenuHooks> m_menuHooks;
    bool m_storeResults = false;
    std::unique_ptr<WaitTicks> m_ticks; // none: the register's own
    std::shared_ptr<OmbrinLauncher> m_launcher;
    std::shared_ptr<RegisterTurn> m_turn;
};

} // namespace workstation::tests
