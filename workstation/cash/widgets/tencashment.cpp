/*
 * Shows an open shift's figures as five groups of ВЕГ, agents and total fields, where only the
 * encashment group's first two fields take input. The constructor lays the groups out from
 * kGroups, then fill writes every group through putPair, looking each field up by its object name.
 * Only after filling are the two editable fields connected to Recalculate, which feeds the typed
 * amounts into the dialog's own copy of the figures and redisplays the encashment total and the
 * end remains. EncashmentDialogPrompt::Run shows the dialog modally and returns the typed pair on
 * accept, or nullopt on close.
 */
#include "workstation/cash/widgets/tencashment.h"

#include "platform/widgets/numericedits.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace workstation {

namespace {

// Bound in both directions, so a negative figure such as a shortfall can still be displayed.
constexpr double kMaxAmount = 1e12;

// The object name is the only link between a field and the code that fills or reads it: Field
// looks fields up by this name, so the names in kGroups and in fill must match.
QDoubleSpinBox* moneyField(QWidget* owner, const QString& name, bool editable)
{
    auto* field = new platform::DecimalSpinBox(owner);
    field->setObjectName(name);
    field->setDecimals(2);
    field->setRange(-kMaxAmount, kMaxAmount);
    // A non-editable field is read-only, not disabled, so its figure is displayed normally.
    field->setReadOnly(!editable);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return field;
}

// One group box: its caption, the object names of its three fields, and whether its own and agents
// fields take input.
struct GroupRow {
    const char* caption;
    const char* own;
    const char* agents;
    const char* total;
    bool editable;
};

// The order sets the order of the group boxes on screen; the fifth entry is also the one that gets
// the date field further down.
const GroupRow kGroups[] = {
    {"Остаток на начало смены:", "ceBgnMrv", "ceBgnAgents", "ceBgnSum", false},
    {"Наработка за смену:", "ceRevMrv", "ceRevAgents", "ceRevSumma", false},
    {"Введите сумму инкассации: ", "ceSumMrv", "ceSumAgents", "ceSumma", true},
    {"Остаток на конец смены:", "ceRestMrv", "ceRestAgents", "ceRestSumma", false},
    {"Наработка с момента последней  инкассации", "ceLastEncashMrv", "ceLastEncashAgents", "ceLastEncashSumma", false},
};

} // namespace

TEncashment::TEncashment(const EncashmentFigures& figures, QWidget* owner)
    : QDialog(owner)
    , m_figures(figures)
    , m_date(new platform::DateEdit(this))
{
    setObjectName(QStringLiteral("Encashment"));
    setWindowTitle(QStringLiteral("Инкассация"));
    auto* layout = new QVBoxLayout(this);
    auto* dateRow = new QHBoxLayout;
    m_date->setObjectName(QStringLiteral("DateEdit1"));
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_date->setEnabled(false);
    dateRow->addWidget(new QLabel(QStringLiteral("Дата смены:"), this));
    dateRow->addWidget(m_date);
    dateRow->addStretch();
    layout->addLayout(dateRow);
    for (const GroupRow& row : kGroups) {
        auto* group = new QGroupBox(QString::fromUtf8(row.caption), this);
        auto* grid = new QGridLayout(group);
        const QString names[] = {QString::fromLatin1(row.own), QString::fromLatin1(row.agents), QString::fromLatin1(row.total)};
        const QString labels[]
            = {QStringLiteral("ВЕГ"), QStringLiteral("Агенты"), row.editable ? QStringLiteral("Общая") : QStringLiteral("Общий")};
        for (int i = 0; i < 3; ++i) {
            grid->addWidget(new QLabel(labels[i], group), 0, i);
            // The total, column 2, stays read-only even in the editable group; Recalculate writes
            // it from the two typed amounts.
            grid->addWidget(moneyField(group, names[i], row.editable && i < 2), 1, i);
        }
        // The fifth group is found by address, so reordering kGroups would move the date field to
        // another group.
        if (&row == &kGroups[4]) {
            auto* lastDate = new platform::DateEdit(group);
            lastDate->setObjectName(QStringLiteral("dtLastDateEncash"));
            lastDate->setEnabled(false);
            // No day is known here: blank rather than a made-up date.
            lastDate->setSpecialValueText(QStringLiteral(" "));
            // A date edit shows its special value text while its date equals the minimum, so this
            // makes the field display blank.
            lastDate->setDate(lastDate->minimumDate());
            grid->addWidget(new QLabel(QStringLiteral("Дата:"), group), 0, 3);
            grid->addWidget(lastDate, 1, 3);
        }
        layout->addWidget(group);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Выполнить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Filling comes before the connections below, so writing the initial figures cannot call
    // Recalculate.
    fill(m_figures);
    for (const char* name : {"ceSumMrv", "ceSumAgents"})
        connect(Field(QString::fromLatin1(name)), &QDoubleSpinBox::valueChanged, this, [this] { Recalculate(); });
}

// Searches child widgets recursively by object name; every name passed in is one that kGroups
// gives a field.
QDoubleSpinBox* TEncashment::Field(const QString& name) const
{
    return findChild<QDoubleSpinBox*>(name);
}

EncashmentPair TEncashment::Amounts() const
{
    // Returns what is in the two encashment fields now, typed or as filled from the figures.
    return {Field(QStringLiteral("ceSumMrv"))->value(), Field(QStringLiteral("ceSumAgents"))->value()};
}

void TEncashment::putPair(const char* own, const char* agents, const char* total, const EncashmentPair& pair)
{
    QDoubleSpinBox* ownField = Field(QString::fromLatin1(own));
    QDoubleSpinBox* agentsField = Field(QString::fromLatin1(agents));
    // Blocking keeps writes to the encashment fields, from fill or Recalculate, from re-entering
    // Recalculate; the total field is connected to nothing and needs no blocker.
    const QSignalBlocker blockOwn(ownField);
    const QSignalBlocker blockAgents(agentsField);
    ownField->setValue(pair.mrv);
    agentsField->setValue(pair.agents);
    Field(QString::fromLatin1(total))->setValue(pair.sum());
}

void TEncashment::fill(const EncashmentFigures& f)
{
    // A figures set without a valid shift date shows today instead.
    m_date->setDate(f.shiftDate.isValid() ? f.shiftDate : QDate::currentDate());
    putPair("ceBgnMrv", "ceBgnAgents", "ceBgnSum", f.begin);
    putPair("ceRevMrv", "ceRevAgents", "ceRevSumma", f.revenue);
    putPair("ceSumMrv", "ceSumAgents", "ceSumma", f.encash);
    putPair("ceRestMrv", "ceRestAgents", "ceRestSumma", f.rest);
    putPair("ceLastEncashMrv", "ceLastEncashAgents", "ceLastEncashSumma", f.sinceLast);
}

void TEncashment::Recalculate()
{
    // The rest of m_figures stays as passed in; only the encashment pair is replaced before
    // EncashmentFigures::Recalculate derives the remains from it.
    m_figures.encash = Amounts();
    m_figures.Recalculate();
    // The typed fields keep their text; their total and the remains follow.
    Field(QStringLiteral("ceSumma"))->setValue(m_figures.encash.sum());
    putPair("ceRestMrv", "ceRestAgents", "ceRestSumma", m_figures.rest);
}

std::optional<EncashmentPair> EncashmentDialogPrompt::Run(const EncashmentFigures& figures)
{
    // The dialog keeps its own copy of the figures, so recalculating never changes the caller's.
    TEncashment dialog(figures, m_owner);
    // Closing the window or pressing "Закрыть" gives nullopt; on accept, the amounts are read
    // while the dialog still exists.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Amounts();
}

} // namespace workstation
