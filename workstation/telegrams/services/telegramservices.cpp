/*
 * Connects the core to the telegram parts. It owns two queries on the telegram connection and the
 * file exchange, which runs on the main and telegram connections and reports back through this
 * object as its host. The workplace row is loaded by LoadTlgWorkplace into a shared state. The
 * host given to LoadWorkplace is kept for later reloads and stencil saves; until one is set, those
 * use a host that ignores everything. Exchange settings read from the ini file are copied into the
 * exchange's config each time Exchange() is called.
 */
#include "workstation/telegrams/services/telegramservices.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/forms/formservices.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/tlgexchangesettings.h"
#include "workstation/telegrams/services/tlgworkplace.h"

#include <QDir>

#include <tuple>

namespace workstation {

namespace {

// The status panel index that SetExchangeStatus writes to.
constexpr int kExchangeStatusPanel = 3;

} // namespace

// Members are initialised in declaration order, so the connection exists before the two queries
// take its address and before the exchange is built on it. The root folder is the current one at
// construction.
TelegramServices::TelegramServices(const CoreServices& core, std::shared_ptr<WorkplacePort> workplace)
    : m_core(core)
    , m_workplace(std::move(workplace))
    , m_rootDir(QDir::currentPath())
    , m_connection(core.connections.Tlg())
    , m_workplaceQuery(&m_connection)
    , m_query(&m_connection)
    , m_exchange(core.connections.Main(), m_connection, core.journal, *this, *core.clock, core.forms.ui)
{
}

void TelegramServices::ReadSettings(TExtIniFile& settings)
{
    m_exchangeSettings = ReadTlgExchangeSettings(settings, m_core.forms.ui);
}

namespace {

// Without the main window: nothing to switch or show.
class SilentHost final : public TelegramPort::Host {
public:
    void SetTlgMenuEnabled(bool) override {}
    void SetStatusText(const QString&) override {}
};

} // namespace

void TelegramServices::BindWindows(std::shared_ptr<TlgWindowHooks> windows)
{
    // A null pointer gets default hooks, so the forwarding calls always have an object.
    m_windows = windows ? std::move(windows) : std::make_shared<TlgWindowHooks>();
}

void TelegramServices::ReloadWorkplace(bool withTown)
{
    // Lives only for this call and is used only while LoadWorkplace has not yet stored a host.
    SilentHost silent;
    const WorkstationSettings& s = m_core.settings.Settings();
    LoadTlgWorkplace(withTown,
                     TlgWorkplaceSource{s.tlgDatabaseName, s.workPlaceDepart, s.workPlaceNumber, &m_connection, &m_workplaceQuery,
                                        m_core.handoff.get()},
                     m_host ? *m_host : silent, *m_state);
}

void TelegramServices::SaveHeadlineStencils(const QString& stencil, const QString& mStencil)
{
    SilentHost silent;
    const WorkstationSettings& s = m_core.settings.Settings();
    // The two file stencils come from this state unchanged; only the headline pair is new.
    const TlgWorkplace& wp = m_state->settings;
    // A failure is told through the host (journal and box).
    std::ignore
        = SaveStencils(m_core.forms.ui, TlgStencilTexts{stencil, mStencil, wp.tlgFileStencil, wp.mtlgFileStencil}, m_query,
                       TlgWorkplaceSource{s.tlgDatabaseName, s.workPlaceDepart, s.workPlaceNumber, &m_connection,
                                          &m_workplaceQuery, m_core.handoff.get()},
                       m_host ? *m_host : silent, kApplicationTitle, *m_state);
}

void TelegramServices::SaveFileStencil(const QString& stencil)
{
    SilentHost silent;
    const WorkstationSettings& s = m_core.settings.Settings();
    // Only the telegram file stencil is new; the headline pair and the other file stencil come
    // from this state.
    const TlgWorkplace& wp = m_state->settings;
    // A failure is told through the host (journal and box).
    std::ignore = SaveStencils(m_core.forms.ui,
                               TlgStencilTexts{wp.headlineStencil, wp.mtlgHeadStencil, stencil, wp.mtlgFileStencil}, m_query,
                               TlgWorkplaceSource{s.tlgDatabaseName, s.workPlaceDepart, s.workPlaceNumber, &m_connection,
                                                  &m_workplaceQuery, m_core.handoff.get()},
                               m_host ? *m_host : silent, kApplicationTitle, *m_state);
}

bool TelegramServices::LoadWorkplace(Host& host)
{
    // The host is kept by pointer for later reloads and saves, so it has to outlive those calls.
    m_host = &host;
    const WorkstationSettings& s = m_core.settings.Settings();
    LoadTlgWorkplace(true,
                     TlgWorkplaceSource{s.tlgDatabaseName, s.workPlaceDepart, s.workPlaceNumber, &m_connection, &m_workplaceQuery,
                                        m_core.handoff.get()},
                     host, *m_state);
    // True only when the workplace query is open and found the workplace's row.
    return m_workplaceQuery.active() && !m_workplaceQuery.isEmpty();
}

bool TelegramServices::DatabaseInUse() const
{
    // An empty database name, or a last load that found the database absent, means not in use.
    return !m_core.settings.Settings().tlgDatabaseName.isEmpty() && !m_state->databaseAbsent;
}

TlgFileExchange& TelegramServices::Exchange()
{
    const WorkstationSettings& s = m_core.settings.Settings();
    const TlgExchangeSettings& x = m_exchangeSettings;
    // A fresh config is built on each call, so settings changed since the last call reach the
    // exchange before it is used.
    TlgExchangeConfig c;
    c.rootDir = m_rootDir;
    c.outputDir = x.outputDir;
    c.inputDir = x.inputDir;
    c.correctTimeTZ = x.correctTimeTZ;
    c.scanAllDirs = s.scanTlgFilesOnAllDirs;
    c.tlgDatabase = s.tlgDatabaseName;
    c.depart = s.workPlaceDepart;
    c.number = s.workPlaceNumber;
    c.messageCaption = kApplicationTitle;
    m_exchange.SetConfig(c);
    return m_exchange;
}

void TelegramServices::ScanOutTlgFiles()
{
    Exchange().ScanOutTlgFiles();
}

int TelegramServices::ScanInTlgFiles()
{
    return Exchange().ScanInTlgFiles();
}

void TelegramServices::SetTlgPayment(int tlgId, int paymentId)
{
    // A result of 0 returns at once; any other result is recorded in the journal as an error and
    // shown in a box.
    if (DbExecSQL(&m_query, TlgPaymentStatement(tlgId, paymentId), 0, 1) == 0)
        return;
    const QString text = QStringLiteral("Ошибка записи в ТЛГ с ID=") + QString::number(tlgId) + QStringLiteral(" платежа c ID=")
        + QString::number(paymentId);
    m_core.journal.Record(kRecordError, text);
    m_core.forms.ui.messageBox(kApplicationTitle, text, platform::MsgIcon::None, platform::MsgOk);
}

void TelegramServices::SetExchangeStatus(const QString& text)
{
    m_core.window.SetStatusText(kExchangeStatusPanel, text);
}

TlgOperator TelegramServices::Operator() const
{
    // Without a workplace port the operator's fields keep their default values.
    const OperatorOnDuty op = m_workplace ? m_workplace->Operator() : OperatorOnDuty{};
    return TlgOperator{op.id, op.operDt, op.name, op.shiftDay};
}

} // namespace workstation
