#pragma once

#include "workstation/core/money/moneytext.h"
#include "workstation/core/money/quantity.h"
#include "workstation/payments/pricecontrols.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace workstation {

class DbQuery;

// One row of `nominals` copied into a price line.
struct NominalEntry {
    int id = 0;
    int nominal = 0; // kopecks
    int attrIsNumber = 0;
    Quantity minAttrValue; // below 0: open side
    Quantity maxAttrValue;
};

// What a line's cost was worked out or typed for: the selected entry (-1: none)
// and the quantity. The cost is worked out again only when this changes, so that
// a field that is merely left never resets a cost the operator typed.
struct PriceBasis {
    int entry = -1;
    Quantity quantity;
    bool operator==(const PriceBasis& other) const { return entry == other.entry && compare(quantity, other.quantity) == 0; }
};

// One price line: a pay type with its nominals and, on a panel, its two controls.
class PAY_DATA {
public:
    PAY_DATA(int code, int ndsInput, int index);

    int code() const { return m_code; }
    int ndsInput() const { return m_ndsInput; }
    int index() const { return m_index; }
    int nominalCount() const { return m_nominalCount; }
    std::int64_t cost() const { return m_cost; }
    const Quantity& quantity() const { return m_quantity; }
    void setQuantity(const Quantity& quantity) { m_quantity = quantity; }

    bool hasControls() const { return m_nominalList && m_costEdit && m_hasNominalTable; }
    bool hasNominalTable() const { return m_hasNominalTable; }
    const std::vector<NominalEntry>& nominals() const { return m_nominals; }
    PriceNominalList* nominalList() const { return m_nominalList.get(); }
    PriceCostEdit* costEdit() const { return m_costEdit.get(); }
    // The entry the nominal list has selected; nullptr when none.
    const NominalEntry* selectedEntry() const;

    // The cost, worked out or given from outside, for the line as it stands now.
    void SetCost(std::int64_t kopecks, bool show);
    // Why the line has no cost to charge: none given yet (Empty), a typed text that
    // is refused, or no nominal for the attribute's value; None when it has one.
    AmountProblem costProblem() const { return m_costProblem; }
    bool noNominal() const { return m_noNominal; }
    PriceBasis basis() const;
    // Index of the first entry whose range holds `value`; the entry count when none.
    int FindNominal(const Quantity& value) const;

private:
    friend class PAY_DATA_LIST;

    int m_code;
    int m_ndsInput;
    int m_index;
    int m_nominalCount = 0;
    std::int64_t m_cost = 0;
    AmountProblem m_costProblem = AmountProblem::None;
    bool m_noNominal = false;
    std::optional<PriceBasis> m_pricedFor;
    Quantity m_quantity;
    bool m_hasNominalTable = false;
    std::vector<NominalEntry> m_nominals;
    std::unique_ptr<PriceNominalList> m_nominalList;
    std::unique_ptr<PriceCostEdit> m_costEdit;
};

// Index of the first entry whose range holds `value`; the entry count when none.
int findNominal(const std::vector<NominalEntry>& entries, const Quantity& value);

// Item texts of a nominal list.
QString nominalItemText(int nominal, int attrIsNumber, const QString& unitName, const QString& name);
QString payTypeItemText(int cost, int attrIsNumber, const QString& unitName);

} // namespace workstation
