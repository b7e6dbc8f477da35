#pragma once

#include <QString>

#include <memory>

namespace workstation {

// The controls the price list drives. The payment window implements them with its
// widgets; the telegram payments build a list without any of them.

class PriceNominalList {
public:
    virtual ~PriceNominalList() = default;
    virtual void addItem(const QString& text) = 0;
    virtual int currentIndex() const = 0; // -1 when nothing is selected
    virtual void setCurrentIndex(int index) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual int height() const = 0;
};

class PriceCostEdit {
public:
    virtual ~PriceCostEdit() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual bool hasFocus() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

// Where a line's two controls are created. `tag` is the line index, which the
// window hands back when a control changes.
class PricePanel {
public:
    virtual ~PricePanel() = default;
    virtual std::unique_ptr<PriceNominalList> createNominalList(int left, int top, int width, int tabOrder, int tag) = 0;
    // No length limit: a limit would cut an amount instead of refusing it.
    virtual std::unique_ptr<PriceCostEdit> createCostEdit(int left, int top, int width, int height, int tabOrder, int tag) = 0;
    virtual void setHeight(int height) = 0;
};

class PriceField {
public:
    virtual ~PriceField() = default;
    virtual void setText(const QString& text) = 0;
    virtual void setVisible(bool visible) = 0;
};

class PriceDiscountBox {
public:
    virtual ~PriceDiscountBox() = default;
    virtual bool isChecked() const = 0;
    virtual void setChecked(bool checked) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setCaption(const QString& caption) = 0;
};

class PriceLabel {
public:
    virtual ~PriceLabel() = default;
    virtual void setEnabled(bool enabled) = 0;
};

// The payment window's display controls; any may be absent.
struct PriceDisplays {
    PriceField* sum = nullptr;
    PriceDiscountBox* discount = nullptr;
    PriceField* costAfterDiscount = nullptr;
    PriceField* nds = nullptr;
    PriceField* toPay = nullptr;
};

// Error boxes of the price list (message, caption).
class PriceMessages {
public:
    virtual ~PriceMessages() = default;
    virtual void showError(const QString& message, const QString& caption) = 0;
};

} // namespace workstation
