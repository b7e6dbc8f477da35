#pragma once

#include <QDialog>

namespace workstation {

// "Ожидание": shown while a payment is processed.
class TfrmWait : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWait(QWidget* owner = nullptr);
};

} // namespace workstation
