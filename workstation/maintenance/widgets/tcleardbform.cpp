/*
 * Dialog for clearing old rows from the payments table, reached through the pay connection, and
 * from the telegram table, reached through the tlg connection. Each group has its own counting
 * query, and fill sets the group's label and button from FillClearGroup, both at construction and
 * after each clear. The telegram group is filled or cleared only while the tlg connection is up;
 * otherwise it keeps the default ClearGroupState label. Clearing reports only failures.
 */
#include "workstation/maintenance/widgets/tcleardbform.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

namespace {

// A captioned box with the label stretched and the button on the right. With no label a stretch
// takes its place, so the button stays right-aligned.
QGroupBox* group(const QString& caption, QLabel* label, QPushButton* button, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    auto* layout = new QHBoxLayout(box);
    if (label)
        layout->addWidget(label, 1);
    else
        layout->addStretch(1);
    layout->addWidget(button);
    return box;
}

// A clear that succeeds shows nothing; fill then shows the new state.
void clearedBox(platform::UiService& ui, const platform::Outcome& cleared)
{
    if (!cleared)
        ui.messageBox(QStringLiteral("Ошибка"), QStringLiteral("Старые записи не удалены:\n") + cleared.reason(),
                      platform::MsgIcon::Error, platform::MsgOk);
}

} // namespace

TClearDBForm::TClearDBForm(platform::UiService& ui, DbConnection& pay, DbConnection& tlg, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_tlgConnection(tlg)
    , m_paymentsCount(std::make_unique<DbQuery>(&pay))
    , m_tlgCount(std::make_unique<DbQuery>(&tlg))
{
    setWindowTitle(QStringLiteral("Удаление устаревших данных"));
    // A default ClearGroupState gives the label text shown until fill succeeds.
    const ClearGroupState design;
    m_paymentsLabel = new QLabel(design.label, this);
    m_paymentsLabel->setObjectName(QStringLiteral("L_Payments"));
    m_tlgLabel = new QLabel(design.label, this);
    m_tlgLabel->setObjectName(QStringLiteral("L_Tlg"));
    m_paymentsButton = new QPushButton(QStringLiteral("Очистить"), this);
    m_tlgButton = new QPushButton(QStringLiteral("Очистить"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group(QStringLiteral("Таблица платежей"), m_paymentsLabel, m_paymentsButton, this));
    layout->addWidget(group(QStringLiteral("Таблица телеграмм"), m_tlgLabel, m_tlgButton, this));
    layout->addWidget(group(QStringLiteral("Файлы телеграмм"), nullptr, new QPushButton(QStringLiteral("Очистить"), this), this));
    auto* bottom = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_paymentsButton, &QPushButton::clicked, this, [this] { ClearPaymentsClick(); });
    connect(m_tlgButton, &QPushButton::clicked, this, [this] { ClearTlgClick(); });
    fill(ClearTable::Payments);
    fill(ClearTable::Telegrams);
}

TClearDBForm::~TClearDBForm() = default;

void TClearDBForm::fill(ClearTable table)
{
    const bool payments = table == ClearTable::Payments;
    if (!payments && !m_tlgConnection.connected())
        return;
    ClearGroupState state;
    // When the count fails, the label and button keep what they had.
    if (!FillClearGroup(payments ? *m_paymentsCount : *m_tlgCount, table, state))
        return;
    (payments ? m_paymentsLabel : m_tlgLabel)->setText(state.label);
    (payments ? m_paymentsButton : m_tlgButton)->setEnabled(state.enabled);
}

void TClearDBForm::ClearPaymentsClick()
{
    // Refilled after clearing, so the label and button show what is left.
    clearedBox(m_ui, ClearOldRows(*m_paymentsCount, ClearTable::Payments));
    fill(ClearTable::Payments);
}

void TClearDBForm::ClearTlgClick()
{
    // The button can stay enabled from the start while the connection is down, so the click is
    // guarded too.
    if (!m_tlgConnection.connected())
        return;
    clearedBox(m_ui, ClearOldRows(*m_tlgCount, ClearTable::Telegrams));
    fill(ClearTable::Telegrams);
}

} // namespace workstation
