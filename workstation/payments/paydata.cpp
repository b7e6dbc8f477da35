/*
 * Holds one price line's state and finds which nominal a value falls into. selectedEntry reads the
 * line's list control against its copied entries, and basis pairs that selection with the
 * quantity. SetCost stores a cost together with the basis it was priced for. The free functions
 * build the item texts the price list shows.
 */
#include "workstation/payments/paydata.h"

#include "workstation/core/money/moneytext.h"

namespace workstation {

namespace {

const QString kPerUnitPrefix = QStringLiteral(" за ");
const QString kPerServiceShort = QStringLiteral(" за усл");
const QString kPerService = QStringLiteral("за услугу");
constexpr int kUnitWidth = 7;

// The price column of a nominal list: roubles three wide, as "%3d.%02d" lined them up.
constexpr int kItemRoubleWidth = 3;

} // namespace

PAY_DATA::PAY_DATA(int code, int ndsInput, int index)
    : m_code(code)
    , m_ndsInput(ndsInput)
    , m_index(index)
{
}

const NominalEntry* PAY_DATA::selectedEntry() const
{
    // A line built without a panel has no list and no entries, so it never has a selected entry.
    if (!m_nominalList || !m_hasNominalTable)
        return nullptr;
    const int index = m_nominalList->currentIndex();
    if (index < 0 || index >= int(m_nominals.size()))
        return nullptr;
    return &m_nominals[std::size_t(index)];
}

PriceBasis PAY_DATA::basis() const
{
    const int index = m_nominalList ? m_nominalList->currentIndex() : -1;
    // A list index that matches no entry counts as -1, so all such selections compare equal as a
    // basis.
    return {selectedEntry() ? index : -1, m_quantity};
}

void PAY_DATA::SetCost(std::int64_t kopecks, bool show)
{
    m_cost = kopecks;
    m_costProblem = AmountProblem::None;
    m_noNominal = false;
    // Recording the basis keeps priceFromSelection from overwriting this cost until the selection
    // or the quantity changes.
    m_pricedFor = basis();
    if (m_costEdit && show)
        m_costEdit->setText(formatRoubles(kopecks));
}

int PAY_DATA::FindNominal(const Quantity& value) const
{
    return findNominal(m_nominals, value);
}

int findNominal(const std::vector<NominalEntry>& entries, const Quantity& value)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const NominalEntry& entry = entries[i];
        // The lower limit is inclusive and the upper one exclusive. With ranges 0–10 and 10–20, a
        // value of 10 falls in the second entry; the first matching entry wins.
        const bool aboveMin = entry.minAttrValue.isNegative() || compare(value, entry.minAttrValue) >= 0;
        const bool belowMax = entry.maxAttrValue.isNegative() || compare(value, entry.maxAttrValue) < 0;
        if (aboveMin && belowMax)
            return int(i);
    }
    return int(entries.size());
}

QString nominalItemText(int nominal, int attrIsNumber, const QString& unitName, const QString& name)
{
    QString unit;
    if (attrIsNumber > 0)
        unit = unitName.isEmpty() ? QString() : kPerUnitPrefix + unitName;
    else
        unit = kPerServiceShort;
    // leftJustified pads the unit to seven characters without cutting a longer one, so names after
    // short units line up.
    return formatRoubles(nominal, kItemRoubleWidth) + unit.leftJustified(kUnitWidth) + u' ' + name;
}

QString payTypeItemText(int cost, int attrIsNumber, const QString& unitName)
{
    QString unit;
    if (attrIsNumber > 0)
        unit = unitName.isEmpty() ? QString() : QStringLiteral("за ") + unitName;
    else
        unit = kPerService;
    return formatRoubles(cost, kItemRoubleWidth) + u' ' + unit;
}

} // namespace workstation
