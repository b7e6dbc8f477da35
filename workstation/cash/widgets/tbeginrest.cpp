/*
 * A dialog for entering the start-of-shift remains before the first encashment. It shows two
 * editable amounts, a disabled total kept at their sum, and a disabled date showing the computer's
 * current date. BeginRestDialogPrompt::Ask runs it modally and returns both amounts when accepted,
 * or nothing otherwise.
 */
#include "workstation/cash/widgets/tbeginrest.h"

#include "platform/widgets/numericedits.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace workstation {

namespace {
// The upper bound for each amount; the total gets twice this bound.
constexpr double kMaxRemains = 1e9;

QDoubleSpinBox* restField(QWidget* owner, const QString& name)
{
    // Two decimals and a range of 0 to kMaxRemains; the object name lets the field be found by
    // name.
    auto* field = new platform::DecimalSpinBox(owner);
    field->setObjectName(name);
    field->setDecimals(2);
    field->setRange(0, kMaxRemains);
    return field;
}
} // namespace

TBeginRest::TBeginRest(QWidget* owner)
    : QDialog(owner)
    , m_mrv(restField(this, QStringLiteral("ceBeginRestMrv")))
    , m_agents(restField(this, QStringLiteral("ceBeginRestAgents")))
    , m_sum(restField(this, QStringLiteral("ceBeginRestSumma")))
{
    setWindowTitle(QStringLiteral("Ввод остатков для первой инкассации"));
    auto* layout = new QVBoxLayout(this);
    auto* dateForm = new QFormLayout;
    auto* date = new platform::DateEdit(QDate::currentDate(), this);
    date->setEnabled(false);
    dateForm->addRow(QStringLiteral("Дата смены:"), date);
    layout->addLayout(dateForm);
    auto* group = new QGroupBox(QStringLiteral("Внесите остатки на начало смены:"), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("ВЕГ"), m_mrv);
    form->addRow(QStringLiteral("Агенты"), m_agents);
    form->addRow(QStringLiteral("Общий"), m_sum);
    m_sum->setEnabled(false);
    // Widened after restField set 0 to 1e9, so two maximal amounts (2e9) are not clamped in the
    // total.
    m_sum->setRange(0, 2 * kMaxRemains);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Выполнить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Recomputed on every change of either field, e.g. 150.25 and 49.75 give 200.00.
    const auto total = [this] { m_sum->setValue(m_mrv->value() + m_agents->value()); };
    connect(m_mrv, &QDoubleSpinBox::valueChanged, this, total);
    connect(m_agents, &QDoubleSpinBox::valueChanged, this, total);
}

double TBeginRest::Mrv() const
{
    return m_mrv->value();
}
double TBeginRest::Agents() const
{
    return m_agents->value();
}

std::optional<std::pair<double, double>> BeginRestDialogPrompt::Ask()
{
    TBeginRest dialog(m_owner);
    // Anything but Accepted, including closing the window, gives no answer.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The pair is (own, agents); the total is not returned.
    return std::pair{dialog.Mrv(), dialog.Agents()};
}

} // namespace workstation
