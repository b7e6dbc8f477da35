#include "workstation/payments/tcash.h"

#include "platform/uiservice.h"
#include "workstation/core/forms/progressticker.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/payments/paymentslisthook.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <limits>

namespace workstation {

namespace {
const QString kCashModuleCaption = QStringLiteral("Модуль управления кассой");
const QString kCashErrorCaption = QStringLiteral("Ошибка");
const QString kXReportCaption = QStringLiteral("Печать Х - отчета");
} // namespace

TCash::TCash(const Services& services)
    : m_services(services)
{
    m_clock.start();
    m_receiptWait.setSingleShot(true);
    QObject::connect(&m_receiptWait, &QTimer::timeout, [this] { receiptWaitOver(); });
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
    if (!SendToCash(request.toPacket()))
        return;
    PendingReceipt pending;
    for (int i = 0; i < request.count && i < CHECK_REQUEST::kMaxIds; ++i)
        pending.paymentIds << request.ids[size_t(i)];
    // The X report's wait: a receipt is printed in the same time or not at all.
    const qint64 waitMs = qint64(m_services.settings.Settings().xReportWait) * m_services.progress.TickMs();
    pending.deadlineMs = waitMs > 0 ? m_clock.elapsed() + waitMs : std::numeric_limits<qint64>::max();
    m_pendingReceipts.push_back(pending);
    armReceiptWait();
}

void TCash::armReceiptWait()
{
    if (m_pendingReceipts.empty()) {
        m_receiptWait.stop();
        return;
    }
    const qint64 deadline = m_pendingReceipts.front().deadlineMs;
    if (deadline == std::numeric_limits<qint64>::max())
        m_receiptWait.stop();
    else
        m_receiptWait.start(int(std::clamp<qint64>(deadline - m_clock.elapsed(), 0, INT_MAX)));
}

void TCash::receiptWaitOver()
{
    QList<int> unprinted;
    while (!m_pendingReceipts.empty() && m_pendingReceipts.front().deadlineMs <= m_clock.elapsed()) {
        unprinted << m_pendingReceipts.front().paymentIds;
        m_pendingReceipts.pop_front();
        ++m_lateReceipts;
    }
    armReceiptWait();
    if (unprinted.isEmpty())
        return;
    QStringList numbers;
    for (int id : unprinted)
        numbers << QString::number(id);
    const QString which = numbers.join(QStringLiteral(", "));
    m_services.journal.Record(kRecordError, kProgressTimeoutText + QStringLiteral(": чек не напечатан, платежи ") + which);
    SetError();
    // The rows show it: still without a check number.
    if (m_services.payments.IsOpen())
        m_services.payments.RefreshToLast();
    platform::ui().messageBox(kProgressTimeoutCaption,
                              kProgressTimeoutText
                                  + QStringLiteral(".\nЧек не напечатан: платеж № %1 записан без номера чека.\n\n"
                                                   "Напечатайте чек из списка платежей («Печать чека»), когда касса ответит.")
                                        .arg(which),
                              platform::MsgIcon::Warning, platform::MsgOk);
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
    if (!m_pendingReceipts.empty()) {
        m_pendingReceipts.pop_front();
        armReceiptWait();
        return true;
    }
    // A receipt given up on that is answered after all.
    if (m_lateReceipts > 0) {
        --m_lateReceipts;
        return true;
    }
    return false;
}

void TCash::OnAnswer(int code, const QString& text)
{
    switch (code) {
    case receiptcmd::kDone:
        if (!takePending()) {
            log(QStringLiteral("TCash::OnAnswer: ответ 301 без ожидающего чека или X-отчета"));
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
        const bool answersRequest = takePending();
        m_services.journal.Record(kRecordError, text);
        // As with 302: an offer that answers a receipt is always told.
        if (IsError() && !answersRequest)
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
