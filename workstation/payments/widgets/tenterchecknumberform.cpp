/*
 * Runs a dialog that takes a check number for one payment and hands it to
 * PaymentsListCore::StoreCheckNumber. An event filter lets only digits and a few control keys into
 * the field. Every text change re-runs E_check_numberChange: when the list's UseCash() is false,
 * the field is forced to a fixed number and locked. The OK button is enabled only while the text
 * parses as an int. OK accepts the dialog when the store succeeds and rejects it when the store
 * fails, so the dialog closes either way.
 */
#include "workstation/payments/widgets/tenterchecknumberform.h"

#include "workstation/payments/paymentslistcore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace workstation {

namespace {
// The text that the field holds whenever cash is not in use.
const QString kNoCashNumber = QStringLiteral("999999");
} // namespace

TEnterCheckNumberForm::TEnterCheckNumberForm(PaymentsListCore& list, int paymentId, QWidget* owner)
    : QDialog(owner)
    , m_list(list)
    , m_paymentId(paymentId)
    , m_edit(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("Выполнить"), this))
{
    setObjectName(QStringLiteral("EnterCheckNumberForm"));
    setWindowTitle(QStringLiteral("Установка номера чека"));
    m_edit->setObjectName(QStringLiteral("E_check_number"));
    m_ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("Отменить"), this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Номер чека"), this), 0, 0);
    layout->addWidget(m_edit, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 1, 0, 1, 2);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { E_check_numberChange(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The checks run once here, so the forced number and the OK state apply before the operator
    // types anything.
    E_check_numberChange();
}

void TEnterCheckNumberForm::E_check_numberChange()
{
    const bool useCash = m_list.UseCash();
    // setText raises textChanged, which re-enters this method; the comparison turns that second
    // pass into a no-op instead of a loop.
    if (!useCash && m_edit->text() != kNoCashNumber)
        m_edit->setText(kNoCashNumber);
    m_edit->setEnabled(useCash);
    bool number = false;
    // toInt fails on empty text and on numbers beyond int range, e.g. "12345678901", which leaves
    // OK disabled.
    m_edit->text().toInt(&number);
    m_ok->setEnabled(number);
}

void TEnterCheckNumberForm::btnOKClick()
{
    if (m_list.StoreCheckNumber(m_paymentId, m_edit->text()))
        accept();
    else
        reject();
}

bool TEnterCheckNumberForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool digit = text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
        const bool allowed = digit || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return
            || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
        // Keys that produce no text, such as the arrows, pass through. Any other key with text,
        // e.g. a letter or '-', is swallowed by returning true.
        if (!allowed && !text.isEmpty())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace workstation
