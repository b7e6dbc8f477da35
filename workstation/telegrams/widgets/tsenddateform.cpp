/*
 * Asks for a delivery date no earlier than today, and today comes from the given clock rather than
 * the system date. The dialog is built once; each Ask call sets the earliest date and the shown
 * date again before running it modally, and gives the chosen day and month as text.
 */
#include "workstation/telegrams/widgets/tsenddateform.h"

#include "platform/widgets/numericedits.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

TSendDateForm::TSendDateForm(const platform::Clock& clock, QWidget* parent)
    : QDialog(parent)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("TSendDateForm"));
    setWindowTitle(QStringLiteral("Дата вручения (ДД.ММ)"));
    auto* layout = new QVBoxLayout(this);
    m_date = new platform::DateEdit(this);
    m_date->setDisplayFormat(QStringLiteral("dd.MM"));
    m_date->setCalendarPopup(true);
    layout->addWidget(m_date);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Выполнить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool TSendDateForm::Ask(QString& date)
{
    // Read at each call, so a form kept open across midnight still starts from the current day.
    const QDate today = m_clock.now().date();
    // Set before the date, so that earlier days cannot be picked and the shown date is today.
    m_date->setMinimumDate(today);
    m_date->setDate(today);
    if (exec() != QDialog::Accepted) {
        // Cleared, so the caller never keeps an earlier answer after a cancel.
        date.clear();
        return false;
    }
    // The year is dropped: 5 March comes back as "05.03".
    date = m_date->date().toString(QStringLiteral("dd.MM"));
    return true;
}

} // namespace workstation
