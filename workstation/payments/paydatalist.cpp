/*
 * Builds the price lines of one payment from the pay-type and nominal datasets and keeps its sums
 * in kopecks. The constructor reads the NDS rate, then loads one line per pay-type row, each with
 * its nominals and, on a panel, a list and a cost edit. Later calls (quantity, attribute text,
 * chosen nominal, typed cost) change line costs through priceFromSelection, which reprices a line
 * only when its basis changed or when forced. Every such path ends in RecalcSums, which totals the
 * lines, applies the discount and NDS, and shows the figures.
 */
#include "workstation/payments/paydatalist.h"

#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/money/moneytext.h"

#include <algorithm>

namespace workstation {

namespace {

constexpr int kPanelBottomMargin = 12;
constexpr int kFullPercent = 100;
const QString kCostField = QStringLiteral("Стоимость");

int fieldInt(const DbQuery& query, const QString& field, bool* ok = nullptr)
{
    // The text is trimmed before parsing; `ok`, when given, turns false for text that is no
    // integer, and the result is then 0.
    return query.value(field).trimmed().toInt(ok);
}

// Range limits are compared as numbers; a limit that is no number counts as 0.
Quantity readLimit(const DbQuery& query, const QString& field)
{
    return Quantity::fromDecimalText(query.value(field).trimmed()).value_or(Quantity{});
}

// The attribute value: a decimal number, else a time h:m:s in hours.
bool readAttribute(const QString& text, Quantity& value)
{
    // Empty text is a valid attribute with the default quantity; text in neither form also leaves
    // the default but reports false.
    value = Quantity{};
    if (text.isEmpty())
        return true;
    if (const auto number = Quantity::fromDecimalText(text)) {
        value = *number;
        return true;
    }
    Quantity hours;
    if (ParseHms(text, hours)) {
        value = hours;
        return true;
    }
    return false;
}

} // namespace

PAY_DATA_LIST::PAY_DATA_LIST(const PriceListSetup& setup)
    : m_code(setup.code)
    , m_refundMode(setup.refundMode)
    , m_displays(setup.displays)
    , m_fixedSums(setup.fixedSums)
    , m_messages(setup.messages)
    , m_runningTop(setup.top)
{
    // Both datasets carry every query below, so without them nothing loads and all sums stay 0.
    if (!setup.payTypes || !setup.nominals)
        return;
    // The NDS rate is read first because loadLines replaces the SQL of the same query.
    readNdsRate(*setup.payTypes);
    loadLines(setup);
}

void PAY_DATA_LIST::readNdsRate(DbQuery& payTypes)
{
    // ok stays false when config has no row or no NDS field, so those cases also fall back to a
    // rate of 0 and show the error.
    bool ok = false;
    try {
        payTypes.close();
        payTypes.setSql(QStringLiteral("select NDS from config"));
        payTypes.open();
        if (!payTypes.isEmpty() && payTypes.fieldIndex(QStringLiteral("NDS")) >= 0)
            m_ndsRate = fieldInt(payTypes, QStringLiteral("NDS"), &ok);
    } catch (const DbError&) {
        ok = false;
    }
    if (!ok) {
        m_ndsRate = 0;
        if (m_messages)
            m_messages->showError(QStringLiteral("Ошибка выборки ставки НДС!!!"), QStringLiteral("Ошибка"));
    }
}

void PAY_DATA_LIST::loadLines(const PriceListSetup& setup)
{
    DbQuery& payTypes = *setup.payTypes;
    const QString code = QString::number(setup.code);
    try {
        payTypes.close();
        payTypes.setSql(QStringLiteral("select paytypes.* ,units.short_name as unit_name from paytypes left join "
                                       "units on units.id = paytypes.unit where code =")
                        + code + QStringLiteral(" or parent_code = ") + code + QStringLiteral(" order by parent_code, code"));
        payTypes.open();
    } catch (const DbError&) {
        return;
    }
    if (m_displays.sum)
        m_displays.sum->setVisible(!(payTypes.recordCount() <= 1 && setup.panel));

    const bool payment = setup.refundMode == RefundMode::Payment;
    int panelHeight = 0;
    payTypes.first();
    for (int row = 0; row < payTypes.recordCount(); ++row, payTypes.next()) {
        if (row == 0 && payment) {
            // Only the first row's skidka sets the discount, and only for a payment; clamping
            // makes 150 into 100 and -5 into 0.
            m_discount = std::clamp(fieldInt(payTypes, QStringLiteral("skidka")), 0, kFullPercent);
            if (m_discount != 0 && m_displays.discount) {
                m_displays.discount->setChecked(true);
                m_displays.discount->setVisible(true);
                m_displays.discount->setCaption(QStringLiteral("Со скидкой %1%").arg(m_discount));
            }
        }
        const bool discounted = payment && m_discount != 0;
        // Both discount displays are shown only when a payment carries a discount, so a refund
        // always hides them.
        if (m_displays.discount)
            m_displays.discount->setVisible(discounted);
        if (m_displays.costAfterDiscount)
            m_displays.costAfterDiscount->setVisible(discounted);

        bool ok = false;
        // A row whose code is no integer gets no line and uses no index.
        fieldInt(payTypes, QStringLiteral("code"), &ok);
        if (!ok)
            continue;
        m_lines.push_back(makeLine(setup, payTypes));
        // The panel height follows the last line: its running top plus the bottom margin.
        panelHeight = m_runningTop + kPanelBottomMargin;
    }
    if (!m_lines.empty() && setup.panel)
        setup.panel->setHeight(panelHeight);

    // A nominal shown chosen is the price of a payment from the start; a refund's
    // amount is given.
    if (payment) {
        for (const auto& line : m_lines) {
            const NominalEntry* entry = line->selectedEntry();
            // Only a stored nominal (id above 0) with a fixed price is charged at once; a per-unit
            // price waits for its quantity, and the pay type's own price waits for a typed or
            // given cost.
            if (line->hasControls() && entry && entry->id > 0 && entry->attrIsNumber == 0)
                priceFromSelection(*line, true);
        }
    }
    chooseNominalId();
    RecalcSums();
}

void PAY_DATA_LIST::chooseNominalId()
{
    // The stored nominal is the one whose range or value sets the price now.
    m_nominalId = 0;
    for (const auto& line : m_lines) {
        const NominalEntry* entry = line->selectedEntry();
        if (entry && entry->id > 0) {
            m_nominalId = entry->id;
            return;
        }
    }
}

void PAY_DATA_LIST::SelectNominalId(int id)
{
    // Id 0 is the pay type's own price, which no stored nominal names.
    if (id <= 0)
        return;
    for (const auto& line : m_lines) {
        if (!line->nominalList())
            continue;
        const auto& entries = line->nominals();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].id == id) {
                line->nominalList()->setCurrentIndex(int(i));
                m_nominalId = id;
                return;
            }
        }
    }
}

std::unique_ptr<PAY_DATA> PAY_DATA_LIST::makeLine(const PriceListSetup& setup, DbQuery& payTypes)
{
    const int code = fieldInt(payTypes, QStringLiteral("code"));
    // The index is the tag that the controls report back through NominalChosen and CostTyped. It
    // advances for every line made, even one whose nominals fail to load.
    auto line = std::make_unique<PAY_DATA>(code, fieldInt(payTypes, QStringLiteral("nds_input")), m_nextIndex++);

    DbQuery& nominals = *setup.nominals;
    try {
        nominals.close();
        // Entries come in the order of their limits, and findNominal takes the first range that
        // holds a value.
        nominals.setSql(QStringLiteral("select * from nominals  where code = ") + QString::number(code)
                        + QStringLiteral(" order by min_attr_value+0, max_attr_value+0, nominal"));
        nominals.open();
    } catch (const DbError&) {
        return line;
    }
    line->m_nominalCount = nominals.recordCount();
    // Without a panel the line keeps only its nominal count: no entries, no controls, and
    // hasControls is false.
    if (!setup.panel)
        return line;

    const bool fullRefund = setup.refundMode == RefundMode::Full;
    // Each control takes the next tab order from the caller's counter, the list before the cost
    // edit.
    const auto nextTabOrder = [&setup] { return setup.tabOrder ? ++*setup.tabOrder : 0; };

    line->m_nominalList = setup.panel->createNominalList(setup.left, m_runningTop, setup.costLeft - 2 * setup.left,
                                                         nextTabOrder(), line->m_index);
    const int rowHeight = line->m_nominalList->height();
    line->m_hasNominalTable = true;
    const QString unitName = payTypes.value(QStringLiteral("unit_name"));
    if (nominals.recordCount() > 0) {
        nominals.first();
        for (int row = 0; row < nominals.recordCount(); ++row, nominals.next()) {
            NominalEntry entry;
            entry.id = fieldInt(nominals, QStringLiteral("id"));
            entry.nominal = fieldInt(nominals, QStringLiteral("nominal"));
            entry.attrIsNumber = fieldInt(nominals, QStringLiteral("attr_is_number"));
            entry.minAttrValue = readLimit(nominals, QStringLiteral("min_attr_value"));
            entry.maxAttrValue = readLimit(nominals, QStringLiteral("max_attr_value"));
            line->m_nominals.push_back(entry);
            line->m_nominalList->addItem(
                nominalItemText(entry.nominal, entry.attrIsNumber, unitName, nominals.value(QStringLiteral("name"))));
        }
    } else {
        NominalEntry entry;
        entry.nominal = fieldInt(payTypes, QStringLiteral("cost"));
        entry.attrIsNumber = fieldInt(payTypes, QStringLiteral("attr_is_number"));
        // The pay type's own price holds for every attribute value.
        entry.minAttrValue = Quantity::whole(-1);
        entry.maxAttrValue = Quantity::whole(-1);
        line->m_nominals.push_back(entry);
        line->m_nominalList->addItem(payTypeItemText(entry.nominal, entry.attrIsNumber, unitName));
    }
    line->m_nominalList->setCurrentIndex(0);
    // The list can be changed only when it offers a choice and the payment is not a full refund.
    const bool listEnabled = !fullRefund && line->m_nominals.size() > 1;
    line->m_nominalList->setEnabled(listEnabled);
    if (!listEnabled && line->m_nominals.front().nominal == 0 && setup.priceLabel)
        setup.priceLabel->setEnabled(false);

    // A fixed price counts once; a price per unit waits for its quantity. Nothing
    // is worked out until what the price depends on changes: the pay type's own
    // price is not a price to charge unless typed or given by a quantity.
    if (line->m_nominals.front().attrIsNumber == 0)
        line->setQuantity(Quantity::whole(1));
    // Marking the line as priced for its starting basis keeps the first RecalcLineCosts from
    // charging the pay type's own price.
    line->m_pricedFor = line->basis();

    line->m_costEdit = setup.panel->createCostEdit(setup.costLeft, m_runningTop, setup.right - setup.costLeft, rowHeight,
                                                   nextTabOrder(), line->m_index);
    line->m_costEdit->setEnabled(!fullRefund);
    // Empty until a cost is typed, given or worked out, so CostProblem holds the payment back
    // meanwhile.
    line->m_costProblem = AmountProblem::Empty;
    m_runningTop += rowHeight;
    return line;
}

PAY_DATA* PAY_DATA_LIST::findLine(int code) const
{
    for (const auto& line : m_lines) {
        if (line->code() == code)
            return line.get();
    }
    return nullptr;
}

void PAY_DATA_LIST::SetNdsFlag(int significance)
{
    // RecalcSums ANDs `significance` with the first line's nds_input to decide whether NDS
    // applies.
    m_significance = significance;
    RecalcSums();
}

bool PAY_DATA_LIST::SetCount(int code, std::int64_t kopecks)
{
    PAY_DATA* line = findLine(code);
    if (!line)
        return false;
    // The given cost is shown and becomes the line's basis, so a later reprice leaves it alone
    // unless the selection or the quantity changes.
    line->SetCost(kopecks, true);
    RecalcSums();
    return true;
}

bool PAY_DATA_LIST::SetQuantity(int code, const Quantity& quantity)
{
    PAY_DATA* line = findLine(code);
    if (!line)
        return false;
    line->setQuantity(quantity);
    RecalcLineCosts();
    RecalcSums();
    return true;
}

void PAY_DATA_LIST::SetAttributeText(const QString& text)
{
    m_attributeText = text;
    Quantity value;
    m_attributeValid = readAttribute(text, value);

    bool attributePriced = false;
    for (const auto& line : m_lines) {
        if (!line->nominalList())
            continue;
        const NominalEntry* before = line->selectedEntry();
        // This checks the selection from before the change, because whether the attribute matters
        // depends on what was priced by it.
        if (before && before->attrIsNumber > 0)
            attributePriced = true;
        const int index = line->FindNominal(value);
        // A value outside every range clears the selection (-1), which priceFromSelection reports
        // as no nominal.
        line->nominalList()->setCurrentIndex(index < int(line->nominals().size()) ? index : -1);
        if (const NominalEntry* now = line->selectedEntry()) {
            // A per-unit entry takes the attribute as its quantity and a fixed price takes 1; an
            // entry with a negative attr_is_number keeps its quantity.
            if (now->attrIsNumber > 0)
                line->setQuantity(value);
            else if (now->attrIsNumber == 0)
                line->setQuantity(Quantity::whole(1));
        }
    }
    // Bad text counts against the payment only if some line was priced by the attribute before
    // this call.
    if (!attributePriced)
        m_attributeValid = true;
    chooseNominalId();
    RecalcLineCosts();
    RecalcSums();
}

void PAY_DATA_LIST::SetFixedSums(std::int64_t cost, std::int64_t nds)
{
    if (!m_fixedSums)
        return;
    m_cost = cost;
    m_nds = nds;
    m_total = cost + nds;
    if (m_displays.costAfterDiscount)
        m_displays.costAfterDiscount->setText(formatRoubles(m_cost));
    if (m_displays.nds)
        m_displays.nds->setText(formatRoubles(m_nds));
    if (m_displays.toPay)
        m_displays.toPay->setText(formatRoubles(m_total));
}

void PAY_DATA_LIST::RecalcSums()
{
    if (m_lines.empty())
        return;
    // NDS is charged when any bit of the significance is set in the first line's nds_input.
    const bool ndsApplies = (m_lines.front()->ndsInput() & m_significance) != 0;
    std::int64_t sum = m_cost;
    if (!m_fixedSums) {
        sum = 0;
        for (const auto& line : m_lines)
            sum += line->cost();
        m_cost = sum;
        if (m_displays.discount && m_displays.discount->isChecked())
            m_cost = (kFullPercent - m_discount) * sum / kFullPercent;
        m_nds = ndsApplies ? m_cost * m_ndsRate / kFullPercent : 0;
    }
    // With fixed sums, the cost and NDS stay as SetFixedSums gave them and only the total is
    // recomputed; the sum display then shows that cost.
    m_total = m_cost + m_nds;
    showSums(sum);
}

QString PAY_DATA_LIST::CostProblem() const
{
    // A full refund takes the sums of the payment it refunds, whatever its lines show.
    if (!m_fixedSums) {
        for (const auto& line : m_lines) {
            if (!line->costEdit())
                continue;
            // No-nominal is reported only while attribute text is present; with empty text, the
            // line's Empty problem is reported instead.
            if (line->noNominal() && !m_attributeText.isEmpty())
                return kCostField + QStringLiteral(": нет номинала для значения «") + m_attributeText + QStringLiteral("»");
            if (line->costProblem() != AmountProblem::None)
                return AmountProblemText(kCostField, line->costProblem());
        }
    }
    // The limit holds both ways, so a refund's negative total past it is refused too.
    if (m_total > kMaxAmountKopecks || m_total < -kMaxAmountKopecks)
        return AmountProblemText(QStringLiteral("Сумма"), AmountProblem::PastLimit);
    return {};
}

void PAY_DATA_LIST::showSums(std::int64_t sum)
{
    if (m_displays.sum)
        m_displays.sum->setText(formatRoubles(sum));
    if (m_displays.costAfterDiscount)
        m_displays.costAfterDiscount->setText(formatRoubles(m_cost));
    if (m_displays.nds)
        m_displays.nds->setText(formatRoubles(m_nds));
    if (m_displays.toPay)
        m_displays.toPay->setText(formatRoubles(m_total));
}

void PAY_DATA_LIST::RecalcLineCosts()
{
    for (const auto& line : m_lines) {
        // Stops at the first line without controls; without a panel that is the first line, so
        // nothing is repriced.
        if (!line->hasControls())
            return;
        priceFromSelection(*line, false);
    }
}

void PAY_DATA_LIST::priceFromSelection(PAY_DATA& line, bool force)
{
    const PriceBasis basis = line.basis();
    // An unforced call leaves alone a line whose selection and quantity are unchanged since it was
    // last priced or typed.
    if (!force && line.m_pricedFor && *line.m_pricedFor == basis)
        return;
    const NominalEntry* entry = line.selectedEntry();
    if (!entry) {
        // A value outside every range leaves nothing to price the line by: no
        // cost, and the window says why.
        line.m_pricedFor = basis;
        line.m_cost = 0;
        line.m_costProblem = AmountProblem::Empty;
        line.m_noNominal = true;
        if (line.m_costEdit)
            line.m_costEdit->setText(QString());
        return;
    }
    // A partial refund's amount is typed; only a quantity priced per unit is worked out.
    if (entry->attrIsNumber < 0 || (!force && m_refundMode == RefundMode::Partial && entry->attrIsNumber == 0))
        return;
    // The cost is the quantity times the nominal: 2.5 units at 1000 kopecks give 2500. SetCost
    // also records the basis.
    line.SetCost(line.quantity().timesTruncated(entry->nominal), true);
}

void PAY_DATA_LIST::NominalChosen(int tag)
{
    // Only decimal text is read here; text that is no decimal number gives the default quantity.
    const Quantity typed = Quantity::fromDecimalText(m_attributeText).value_or(Quantity{});
    for (const auto& line : m_lines) {
        const NominalEntry* entry = line->selectedEntry();
        if (!entry)
            continue;
        if (entry->attrIsNumber > 0)
            line->setQuantity(typed);
        else if (entry->attrIsNumber == 0)
            line->setQuantity(Quantity::whole(1));
    }
    chooseNominalId();
    for (const auto& line : m_lines) {
        if (!line->hasControls())
            break;
        // The line whose list changed is forced to reprice even with an unchanged basis. The
        // others reprice only if their basis moved, and the loop ends at the first line without
        // controls.
        priceFromSelection(*line, line->index() == tag);
    }
    RecalcSums();
}

void PAY_DATA_LIST::CostTyped(int tag)
{
    for (const auto& line : m_lines) {
        if (line->index() != tag || !line->costEdit())
            continue;
        // What is shown is what is charged: a cost that is no amount counts nothing
        // and holds the payment back (CostProblem) until it is mended. The text
        // being typed is not rewritten; once left, it shows the amount taken.
        const AmountReading reading = ReadAmount(line->costEdit()->text());
        if (reading.ok()) {
            line->SetCost(reading.kopecks, !line->costEdit()->hasFocus());
        } else {
            // A refused text zeroes the cost but keeps the line's recorded basis, so a later
            // change of selection or quantity reprices it.
            line->m_cost = 0;
            line->m_costProblem = reading.problem;
            line->m_noNominal = false;
        }
        break;
    }
    RecalcSums();
}

} // namespace workstation
