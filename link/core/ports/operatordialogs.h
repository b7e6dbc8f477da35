#pragma once

#include <QString>

namespace vorlink {

// The operator's windows the line protocol opens. The default shows none.
class OperatorDialogs {
public:
    virtual ~OperatorDialogs() = default;
    // A centre message in the centre message window.
    virtual void ShowCentreMessage(const QString& text) { (void)text; }
    // The centre asks to confirm reception.
    virtual void ShowReceiptConfirm(const QString& text) { (void)text; }
    // The category alert window.
    virtual void ShowCategoryAlert() {}
    virtual void CloseCategoryAlert() {}
};

} // namespace vorlink
