#include "workstation/payments/tcash.h"

#include "platform/uiservice.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/payments/paymentslisthook.h"

namespace workstation {

namespace {
const QString kCashModuleCaption = QStringLiteral("Модуль управления кассой");
const QString kCashErrorCaption = QStringLiteral("Ошибка");
const QString kXReportCaption = QStringLiteral("Печать Х - отчета");
} // namespace

TCash::TCash(const Services& services)
    : m_services(services)
{
}

void TCash::log(const QString& text) const
{
    if (m_services.logger)
        m_services.logger->Log(text);
}

bool TCash::SendToCash(const common::ModulePacket& packet)
{
    if (m_services.modules.SendPacket(packet))
        return true;
    platform::ui().messageBox(kCashErrorCaption, QStringLiteral("Ошибка отправки пакета кассе"), platform::MsgIcon::None,
                              platform::MsgOk);
    return false;
}

void TCash::SendCheck(const QString& caption, int wait, int size, const CHECK_REQUEST& request)
{
    // The outcome comes later as an answer; the caption and the wait are not used.
    (void)caption;
    (void)wait;
    (void)size;
    log(QStringLiteral("TCash::SendCheck"));
    if (SendToCash(request.toPacket()))
        ++m_pendingReceipts;
}

bool TCash::SendXReport(int sourceId, const QString& text, int wait)
{
    (void)text; // the cash administrator password: the module does not ask for it
    if (!SendToCash(XReportRequest(sourceId)))
        return false;
    m_xReportPending = true;
    ShowProgress(kXReportCaption, wait);
    return true;
}

void TCash::ShowProgress(const QString& caption, int wait)
{
    SetWaiting();
    m_services.progress.Show(caption, wait, *this);
}

void TCash::CloseProgress()
{
    m_services.progress.Close();
}

void TCash::RefreshModules()
{
    m_services.modules.SendPacket(
        common::ModulePacket(common::hubmodule::kHub, common::hubmodule::kInternetCentre, common::hubcommand::kRefresh));
    m_services.modules.SendPacket(
        common::ModulePacket(common::hubmodule::kHub, common::hubmodule::kDbSync, common::hubcommand::kRefresh));
}

bool TCash::takePending()
{
    if (m_xReportPending) {
        m_xReportPending = false;
        return true;
    }
    if (m_pendingReceipts > 0) {
        --m_pendingReceipts;
        return true;
    }
    return false;
}

void TCash::OnAnswer(int code, const QString& text)
{
    switch (code) {
    case receiptcmd::kDone:
        if (!takePending()) {
            log(QStringLiteral("TCash::OnAnswer: 301 without a receipt or X report waiting"));
            return;
        }
        SetIdle();
        CloseProgress();
        m_services.journal.Record(kRecordMessage, QStringLiteral("Чек успешно распечатан"));
        RefreshModules();
        if (m_services.payments.IsOpen())
            m_services.payments.RefreshToLast();
        m_services.telegrams.RefreshTlgList(0);
        return;
    case receiptcmd::kError: {
        const bool answersRequest = takePending();
        // Every failed receipt is told; only an error that answers no request while
        // the last one is still shown stays in the journal alone.
        m_services.journal.Record(kRecordError, text);
        if (IsError() && !answersRequest)
            return;
        SetError();
        CloseProgress();
        platform::ui().messageBox(kCashModuleCaption, text, platform::MsgIcon::None, platform::MsgOk);
        return;
    }
    case receiptcmd::kOffer: {
        takePending();
        m_services.journal.Record(kRecordError, text);
        if (IsError())
            return;
        SetIdle();
        CloseProgress();
        const auto answer = platform::ui().messageBox(
            kCashModuleCaption, QStringLiteral("%1\n\nПеревести в режим работы БЕЗ ПЕЧАТИ ЧЕКА?").arg(text),
            platform::MsgIcon::None, platform::MsgOk | platform::MsgCancel, platform::MsgOk);
        if (answer != platform::MsgOk)
            return;
        // For this run only: the settings file keeps cash use on.
        m_services.settings.SetUseCash(false);
        m_services.window.EnableCashMenus();
        platform::ui().messageBox(QStringLiteral("Модуль приема платежей"),
                                  QStringLiteral("Вы работаете в режиме БЕЗ ПЕЧАТИ ЧЕКА.\n\nДля восстановления работы "
                                                 "подключите необходимую кассу и перезапустите программу"),
                                  platform::MsgIcon::None, platform::MsgOk);
        return;
    }
    default: {
        const QString message = QStringLiteral("От кассы принята неизвестная команда: ") + QString::number(code);
        log(message);
        platform::ui().messageBox(kCashErrorCaption, message, platform::MsgIcon::None, platform::MsgOk);
        return;
    }
    }
}

} // namespace workstation
