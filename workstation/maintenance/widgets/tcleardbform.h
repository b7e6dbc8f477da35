#pragma once

#include "workstation/maintenance/databasemaintenance.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace platform {
class UiService;
}

namespace workstation {

class DbConnection;
class DbQuery;

// "Удаление устаревших данных": the payments and telegrams older than the limit.
class TClearDBForm : public QDialog {
    Q_OBJECT
public:
    // The telegram group is filled only when `tlg` is connected.
    TClearDBForm(platform::UiService& ui, DbConnection& pay, DbConnection& tlg, QWidget* parent = nullptr);
    ~TClearDBForm() override;

    void ClearPaymentsClick();
    void ClearTlgClick();
    QLabel* PaymentsLabel() const { return m_paymentsLabel; }
    QLabel* TlgLabel() const { return m_tlgLabel; }
    QPushButton* PaymentsButton() const { return m_paymentsButton; }
    QPushButton* TlgButton() const { return m_tlgButton; }

private:
    void fill(ClearTable table);

    platform::UiService& m_ui;
    DbConnection& m_tlgConnection;
    std::unique_ptr<DbQuery> m_paymentsCount;
    std::unique_ptr<DbQuery> m_tlgCount;
    QLabel* m_paymentsLabel;
    QLabel* m_tlgLabel;
    QPushButton* m_paymentsButton;
    QPushButton* m_tlgButton;
};

} // namespace workstation
