#pragma once

#include "workstation/core/settings/adminmode.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace workstation {

// "Пароль администратора": closes with OK only on the exact password.
class TAdminPasswordEnterForm : public QDialog, public AdminPasswordPrompt {
    Q_OBJECT
public:
    explicit TAdminPasswordEnterForm(QWidget* parent = nullptr);

    void setAdminPassword(const QString& password) { m_adminPassword = password; }
    bool enterPassword(const QString& adminPassword) override; // modal

    QLineEdit* passwordEdit() const { return m_edit; }
    QPushButton* executeButton() const { return m_execute; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void executeClick();

    QLineEdit* m_edit;
    QPushButton* m_execute;
    QString m_adminPassword;
};

// "Изменение пароля": closes with OK when both entries match; an empty password
// is accepted.
class TAdminPasswordChangeForm : public QDialog {
    Q_OBJECT
public:
    explicit TAdminPasswordChangeForm(QWidget* parent = nullptr);

    QString newPassword() const;
    QLineEdit* newEdit() const { return m_new; }
    QLineEdit* confirmEdit() const { return m_confirm; }
    QPushButton* executeButton() const { return m_execute; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void executeClick();

    QLineEdit* m_new;
    QLineEdit* m_confirm;
    QPushButton* m_execute;
};

} // namespace workstation
