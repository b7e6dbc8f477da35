/*
 * Declares the Qt adapters for the price list's controls. One is a panel that makes per-line
 * widgets and reports their events by tag; the others are thin wrappers over a line edit, a check
 * box, a label and the message service.
 */
#pragma once

#include "workstation/payments/pricecontrols.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace platform {
class UiService;
}

namespace workstation {

// The price list's controls over the payment window's widgets.
class PricePanelWidget : public PricePanel {
public:
    using LineEvent = std::function<void(int tag)>;
    // Both callbacks receive the tag given when the line's control was made.
    PricePanelWidget(QWidget* panel, LineEvent nominalChosen, LineEvent costTyped);

    // The tab order is not used, and for the combo neither is the height.
    std::unique_ptr<PriceNominalList> createNominalList(int left, int top, int width, int tabOrder, int tag) override;
    std::unique_ptr<PriceCostEdit> createCostEdit(int left, int top, int width, int height, int tabOrder, int tag) override;
    void setHeight(int height) override;

private:
    QWidget* m_panel;
    LineEvent m_nominalChosen;
    LineEvent m_costTyped;
};

class LineEditField : public PriceField {
public:
    explicit LineEditField(QLineEdit* edit)
        : m_edit(edit)
    {
    }
    void setText(const QString& text) override;
    void setVisible(bool visible) override;

private:
    // Not owned; the widget must outlive the adapter.
    QLineEdit* m_edit;
};

class CheckBoxDiscount : public PriceDiscountBox {
public:
    explicit CheckBoxDiscount(QCheckBox* box)
        : m_box(box)
    {
    }
    bool isChecked() const override;
    void setChecked(bool checked) override;
    void setVisible(bool visible) override;
    void setCaption(const QString& caption) override;

private:
    QCheckBox* m_box;
};

class WidgetLabel : public PriceLabel {
public:
    explicit WidgetLabel(QLabel* label)
        : m_label(label)
    {
    }
    void setEnabled(bool enabled) override;

private:
    QLabel* m_label;
};

class BoxMessages : public PriceMessages {
public:
    explicit BoxMessages(platform::UiService& ui)
        : m_ui(ui)
    {
    }
    void showError(const QString& message, const QString& caption) override;

private:
    // Held by reference, so the service must outlive the adapter.
    platform::UiService& m_ui;
};

} // namespace workstation
