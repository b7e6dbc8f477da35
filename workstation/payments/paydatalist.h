#pragma once

#include "workstation/payments/paydata.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace workstation {

enum class RefundMode { Payment = 0, Full = 1, Partial = 2 };

// Everything the price list is built from. Without either dataset the list has no
// lines; without a panel its lines have no controls.
struct PriceListSetup {
    DbQuery* payTypes = nullptr;
    DbQuery* nominals = nullptr;
    int code = 0;
    RefundMode refundMode = RefundMode::Payment;
    PricePanel* panel = nullptr;
    int* tabOrder = nullptr; // in and out
    PriceLabel* priceLabel = nullptr;
    int left = 0;
    int costLeft = 0;
    int right = 0;
    int top = 0;
    PriceDisplays displays;
    bool fixedSums = false;
    PriceMessages* messages = nullptr;
};

// The figures a payment is shown, stored, sent to the register and printed with.
struct PayFigures {
    int code = 0;
    std::int64_t cost = 0; // after the discount
    std::int64_t nds = 0;
    std::int64_t total = 0;
    int nominalId = 0;
    bool operator==(const PayFigures&) const = default;
};

// The price lines of one payment (its pay type and sub-types) and its sums in kopecks.
// A line's cost is worked out from its nominal only when what it depends on
// changes (the chosen nominal, the quantity); a cost the operator typed stands
// until then.
class PAY_DATA_LIST {
public:
    explicit PAY_DATA_LIST(const PriceListSetup& setup);
    PAY_DATA_LIST(const PAY_DATA_LIST&) = delete;
    PAY_DATA_LIST& operator=(const PAY_DATA_LIST&) = delete;

    void SetNdsFlag(int significance);
    bool SetCount(int code, std::int64_t kopecks);
    bool SetQuantity(int code, const Quantity& quantity);
    void SetAttributeText(const QString& text);
    void SetFixedSums(std::int64_t cost, std::int64_t nds);
    void RecalcSums();
    void RecalcLineCosts();

    // Events of the line controls: the operator chose a nominal in line `tag`'s
    // list, typed in (or left) its cost edit.
    void NominalChosen(int tag);
    void CostTyped(int tag);
    // A refund shows and stores the nominal of the payment it refunds; its amount
    // is given apart.
    void SelectNominalId(int id);

    int GetCode() const { return m_code; }
    std::int64_t GetCost() const { return m_cost; }
    std::int64_t GetNds() const { return m_nds; }
    std::int64_t GetTotal() const { return m_total; }
    int GetNominalId() const { return m_nominalId; }
    bool IsAttributeValid() const { return m_attributeValid; }
    PayFigures Figures() const { return {m_code, m_cost, m_nds, m_total, m_nominalId}; }
    // Why the sums cannot be charged (a line without a cost, a typed cost that is
    // refused, a total past the register's limit); empty when they can.
    QString CostProblem() const;
    int ndsRate() const { return m_ndsRate; }
    int discount() const { return m_discount; }
    const std::vector<std::unique_ptr<PAY_DATA>>& lines() const { return m_lines; }

private:
    void readNdsRate(DbQuery& payTypes);
    void loadLines(const PriceListSetup& setup);
    std::unique_ptr<PAY_DATA> makeLine(const PriceListSetup& setup, DbQuery& payTypes);
    PAY_DATA* findLine(int code) const;
    void chooseNominalId();
    void showSums(std::int64_t sum);
    // Works the line's cost out from its selected entry unless nothing it depends
    // on changed since it was last priced or typed; `force` for a nominal chosen.
    void priceFromSelection(PAY_DATA& line, bool force);

    int m_code;
    RefundMode m_refundMode;
    PriceDisplays m_displays;
    bool m_fixedSums;
    PriceMessages* m_messages;
    QString m_attributeText;
    bool m_attributeValid = false;
    int m_ndsRate = 0;
    std::int64_t m_total = 0;
    std::int64_t m_cost = 0;
    std::int64_t m_nds = 0;
    int m_discount = 0;
    int m_nominalId = 0;
    int m_significance = 0;
    int m_nextIndex = 0;
    int m_runningTop = 0;
    std::vector<std::unique_ptr<PAY_DATA>> m_lines;
};

} // namespace workstation
