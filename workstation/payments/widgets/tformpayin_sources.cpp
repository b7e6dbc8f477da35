// The payment window's pay sources and the Internet-centre balance of a place.
#include "workstation/payments/widgets/tformpayin.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/iccbalance.h"
#include "workstation/payments/payinrules.h"
#include "workstation/payments/paysource.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

namespace workstation {

// A refund lists every source. A payment lists only sources whose significance shares a bit with
// `m_paySources`. With `m_paySources` 5, significances 1, 4, 5 and 7 are listed and 2 is not. A
// query error shows a message and returns false, leaving the combo as it was.
bool TFormPay_In::LoadPaySources()
{
    const bool refund = m_mode != RefundMode::Payment;
    std::vector<int> ids;
    try {
        m_zSource.close();
        m_zSource.setSql(refund ? QStringLiteral("select id, name, significance from paysource")
                                : QStringLiteral("select id, name, significance from paysource where (significance & ")
                                 + QString::number(m_paySources) + QStringLiteral(") > 0"));
        m_zSource.open();
        const int idField = m_zSource.fieldByName(QStringLiteral("id")).index();
        for (int row = 0; row < m_zSource.recordCount(); ++row)
            ids.push_back(m_zSource.valueAt(row, idField).toInt());
    } catch (const DbError&) {
        Ui().messageBox(QStringLiteral("Ошибка"), QStringLiteral("Ошибка выборки списка форм оплаты!!!"),
                        platform::MsgIcon::Error, platform::MsgOk);
        return false;
    }
    const QSignalBlocker blocker(m_source);
    m_source->clear();
    for (int row = 0; row < m_zSource.recordCount(); ++row)
        m_source->addItem(m_zSource.valueAt(row, m_zSource.fieldIndex(QStringLiteral("name"))));
    // A refund starts on the first row, and a payment on PreselectedPaySource's pick. No rows
    // gives index -1.
    m_source->setCurrentIndex(refund ? (ids.empty() ? -1 : 0) : (ids.empty() ? -1 : PreselectedPaySource(ids)));
    // Setting the index from code fires no activated, so the source is set up here directly.
    SourceSelect();
    // The choice is locked when it is a refund or when there is only one source.
    if (refund || ids.size() == 1)
        m_source->setEnabled(false);
    return true;
}

// Combo rows were added in query order, so the index maps straight to a query row. No selection
// gives 0.
int TFormPay_In::paySourceId() const
{
    const int index = m_source->currentIndex();
    if (index < 0)
        return 0;
    return m_zSource.valueAt(index, m_zSource.fieldIndex(QStringLiteral("id"))).toInt();
}

// The balance source is in use when an ICC database name is configured.
bool TFormPay_In::iccUsed() const
{
    return !m_services.settings.Settings().iccDatabaseName.isEmpty();
}

// Every change of source clears the cash and stops polling. The query's current record then
// follows the combo. For cash, the cash edit takes typing only in payment mode. For the balance
// source, cash is filled by GetBalance and never typed. Other sources get nothing beyond the
// clearing.
void TFormPay_In::SourceSelect()
{
    m_edNal->clear();
    // The balance is polled only while it is the source.
    m_timer1->stop();
    if (m_source->currentIndex() >= 0)
        m_zSource.setRecNo(m_source->currentIndex() + 1);
    switch (paySourceId()) {
    case kCashPaySource:
        m_lSourceNumber->hide();
        m_sourceNumber->hide();
        m_edNal->setEnabled(m_mode == RefundMode::Payment);
        UpdateChange();
        CheckEnableOK();
        break;
    case kIccPaySource:
        m_edNal->setEnabled(false);
        if (iccUsed()) {
            m_lSourceNumber->setText(QStringLiteral("Номер места"));
            m_lSourceNumber->show();
            m_sourceNumber->show();
            m_timer1->start();
        } else {
            m_lSourceNumber->hide();
            m_sourceNumber->hide();
        }
        GetBalance();
        break;
    default:
        break;
    }
}

void TFormPay_In::fallBackToFirstSource()
{
    // When the first source is the balance itself, taking it again would ask for
    // the balance again without end: the window stays on it with no money given.
    const bool firstIsBalance = m_zSource.recordCount() > 0
        && m_zSource.valueAt(0, m_zSource.fieldIndex(QStringLiteral("id"))).toInt() == kIccPaySource;
    if (firstIsBalance) {
        const QSignalBlocker blocker(m_source);
        m_source->setCurrentIndex(0);
        m_zSource.setRecNo(1);
        m_edNal->clear();
        m_cashGiven = 0;
        m_change = 0;
        m_edChange->setText(formatRoubles(0));
        CheckEnableOK();
        return;
    }
    // Taking the first row runs SourceSelect again. If that row is cash, the cash edit is cleared
    // and typing is enabled per mode.
    m_source->setCurrentIndex(m_source->count() > 0 ? 0 : -1);
    SourceSelect();
    CheckEnableOK();
}

// The shown place and the item count are read before the query, so ChooseIccPlace can keep the
// operator's place when the list is unchanged. Without a configured database, a failed query or no
// usable place, the window falls back to the first source.
void TFormPay_In::GetBalance()
{
    const QString shownText = m_sourceNumber->currentText();
    const int itemCount = m_sourceNumber->count();
    const WorkstationSettings& settings = m_services.settings.Settings();
    if (!iccUsed() || DbExecSQL(&m_zwpConditions, IccBalanceSql(settings.iccDatabaseName, settings.workPlaceNumber), 1, 0) != 0) {
        fallBackToFirstSource();
        return;
    }
    std::vector<int> places;
    // Each row's ip_data is one place number, and the places keep the query's row order.
    for (m_zwpConditions.first(); !m_zwpConditions.eof(); m_zwpConditions.next())
        places.push_back(DbGetInt(&m_zwpConditions, QStringLiteral("ip_data")));
    const IccPlaceChoice choice = ChooseIccPlace(places, shownText, itemCount);
    {
        // The place list is rebuilt or repositioned with its signals blocked.
        const QSignalBlocker blocker(m_sourceNumber);
        if (choice.rebuild) {
            m_sourceNumber->clear();
            for (const int place : places)
                m_sourceNumber->addItem(IccPlaceItem(place));
        }
        if (choice.row >= 0)
            m_sourceNumber->setCurrentIndex(choice.row);
    }
    if (choice.row < 0) {
        fallBackToFirstSource();
        return;
    }
    // The chosen row is also the query row, counted from 1.
    m_zwpConditions.setRecNo(choice.row + 1);
    const std::int64_t balance = DbGetInt(&m_zwpConditions, QStringLiteral("balance"));
    m_edNal->setText(formatRoubles(balance));
    m_cashGiven = balance;
    m_toPay = m_priceList ? m_priceList->GetTotal() : 0;
    // Change is the balance minus the price list's total, and never below 0. A balance of 50000
    // against 32000 gives 18000, and against 60000 gives 0. Without a price list the amount to pay
    // is 0 here, so the whole balance shows as change.
    m_change = m_cashGiven < m_toPay ? 0 : m_cashGiven - m_toPay;
    m_edChange->setText(formatRoubles(m_change));
    CheckEnableOK();
}

void TFormPay_In::Timer1Timer()
{
    // The timer is stopped before the query, so a slow poll does not pile up ticks. It is started
    // again only if the source is still the balance afterwards.
    m_timer1->stop();
    // A poll that fell back to another source leaves the timer off: it would write
    // balances into that source's cash field.
    if (paySourceId() != kIccPaySource || !iccUsed())
        return;
    GetBalance();
    if (paySourceId() == kIccPaySource)
        m_timer1->start();
}

// The balance is fetched only when the place list holds focus, so only the operator's own pick
// triggers it.
void TFormPay_In::SourceNumberSelect()
{
    if (m_sourceNumber->hasFocus())
        GetBalance();
}

} // namespace workstation
