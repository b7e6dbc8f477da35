#pragma once

#include "mysqlaccess/ports/logindialog.h"

#include <QDialog>

class QLineEdit;

namespace mysqlaccess {

// The "Database Login" window.
class TMySQLLoginDialog : public QDialog {
public:
    explicit TMySQLLoginDialog(QWidget* parent = nullptr);

    void setValues(const LoginDialog::Values& values);
    LoginDialog::Values values() const;

private:
    QLineEdit* m_databaseName;
    QLineEdit* m_port;
    QLineEdit* m_userName;
    QLineEdit* m_password;
};

// The login dialog port over the window above.
std::shared_ptr<LoginDialog> makeWindowLoginDialog();

} // namespace mysqlaccess
