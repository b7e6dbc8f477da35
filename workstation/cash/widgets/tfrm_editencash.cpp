/*
 * Edits one shift row: its date, its number and five groups of ВЕГ and agents amounts, built from
 * kPairs and filled from EncashmentRowValues. Every change to a field outside the end-remains
 * group calls Recalculate, which reads the whole form through Values, lets
 * EncashmentRowValues::Recalculate derive the end remains, and writes them into the disabled
 * end-remains fields. Values is also what the caller takes on acceptance.
 */
#include "workstation/cash/widgets/tfrm_editencash.h"

#include "platform/widgets/numericedits.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace workstation {

namespace {

// Bound for every amount field, in both directions.
constexpr double kMaxEncashAmount = 1e12;

// One group: its caption and the object names of its ВЕГ and agents fields.
struct PairFields {
    const char* caption;
    const char* own;
    const char* agents;
};

// The order must match PairIndex and the pairs array built in the constructor.
const PairFields kPairs[] = {
    {"Остатки на начало смены", "ceRestbgn_mrv", "ceRestbgn_agents"},
    {"Наработка за смену", "ceRevenue_mrv", "ceRevenue_agents"},
    {"Инкассации", "ceEncashMrv", "ceEncashAgents"},
    {"Остатки на конец смены", "ceRestend_mrv", "ceRestend_agents"},
    {"Возвраты за смену", "ceRefund_mrv", "ceRefund_agents"},
};
enum PairIndex { kRestBegin, kRevenue, kEncash, kRestEnd, kRefund };

} // namespace

Tfrm_EditEncash::Tfrm_EditEncash(const EncashmentRowValues& values, bool closed, QWidget* owner)
    : QDialog(owner)
    , m_date(new platform::DateEdit(this))
    , m_shiftNumber(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frm_EditEncash"));
    setWindowTitle(QStringLiteral("Редактирование инкассации"));
    auto* layout = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    m_date->setObjectName(QStringLiteral("deSmenaDate"));
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_date->setCalendarPopup(true);
    m_shiftNumber->setObjectName(QStringLiteral("eSmenaNumber"));
    head->addRow(QStringLiteral("Дата смены:"), m_date);
    head->addRow(QStringLiteral("Номер смены"), m_shiftNumber);
    layout->addLayout(head);
    // Same order as kPairs, so pairs[i] fills group i.
    const EncashmentPair pairs[] = {values.restBegin, values.revenue, values.encash, values.restEnd, values.refund};
    for (int i = 0; i < 5; ++i) {
        auto* group = new QGroupBox(QString::fromUtf8(kPairs[i].caption), this);
        auto* grid = new QGridLayout(group);
        // End remains are always disabled; revenue and refunds are enabled only for a closed
        // shift; opening remains and encashment always. An open shift thus leaves only the first
        // and third groups enabled.
        const bool enabled = i == kRestEnd ? false : (i == kRevenue || i == kRefund) ? closed : true;
        const char* names[] = {kPairs[i].own, kPairs[i].agents};
        const double amounts[] = {pairs[i].mrv, pairs[i].agents};
        const QString labels[] = {QStringLiteral("ВЕГ"), QStringLiteral("Агенты")};
        for (int j = 0; j < 2; ++j) {
            auto* field = new platform::DecimalSpinBox(group);
            field->setObjectName(QString::fromLatin1(names[j]));
            field->setDecimals(2);
            field->setRange(-kMaxEncashAmount, kMaxEncashAmount);
            field->setButtonSymbols(QAbstractSpinBox::NoButtons);
            // The value is set before the field is connected, so filling during construction never
            // calls Recalculate on a half-built form, where Values would look up fields that do
            // not exist yet.
            field->setValue(amounts[j]);
            field->setEnabled(enabled);
            grid->addWidget(new QLabel(labels[j], group), 0, j);
            grid->addWidget(field, 1, j);
            // End-remains fields are not connected, so Recalculate writing them cannot call itself
            // again.
            if (i != kRestEnd)
                connect(field, &QDoubleSpinBox::valueChanged, this, [this] { Recalculate(); });
        }
        layout->addWidget(group);
    }
    m_date->setDate(values.shiftDate);
    m_shiftNumber->setText(QString::number(values.shiftNumber));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Run once, so the end remains shown are derived from the other amounts from the start, not
    // the stored ones.
    Recalculate();
}

QDoubleSpinBox* Tfrm_EditEncash::Field(const QString& name) const
{
    // Recursive search by object name; only names from kPairs are passed.
    return findChild<QDoubleSpinBox*>(name);
}

EncashmentRowValues Tfrm_EditEncash::Values() const
{
    const auto pair = [this](int i) {
        return EncashmentPair{Field(QString::fromLatin1(kPairs[i].own))->value(),
                              Field(QString::fromLatin1(kPairs[i].agents))->value()};
    };
    EncashmentRowValues v;
    v.restBegin = pair(kRestBegin);
    v.revenue = pair(kRevenue);
    v.encash = pair(kEncash);
    v.restEnd = pair(kRestEnd);
    v.refund = pair(kRefund);
    v.shiftDate = m_date->date();
    // A number field that does not parse as an integer, such as an empty one, gives 0.
    v.shiftNumber = m_shiftNumber->text().trimmed().toInt();
    return v;
}

void Tfrm_EditEncash::Recalculate()
{
    // Reads every field, date and number included, then replaces only the end remains with the
    // derived ones.
    EncashmentRowValues v = Values();
    v.Recalculate();
    Field(QString::fromLatin1(kPairs[kRestEnd].own))->setValue(v.restEnd.mrv);
    Field(QString::fromLatin1(kPairs[kRestEnd].agents))->setValue(v.restEnd.agents);
}

} // namespace workstation
