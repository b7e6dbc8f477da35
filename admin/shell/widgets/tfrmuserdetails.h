#pragma once

#include "admin/shell/security/securityeditor.h"

#include <QDialog>

class QLineEdit;

namespace quarim {

// Asks user name, host and password of an account.
class TfrmUserDetails : public QDialog {
public:
    explicit TfrmUserDetails(QWidget* parent = nullptr);

    // The password box starts empty whatever the account holds.
    void SetDetails(const TUserDetails& details);
    TUserDetails Details() const;

    QLineEdit* edtUserName() const { return m_userName; }
    QLineEdit* edtHost() const { return m_host; }
    QLineEdit* edtPassword() const { return m_password; }

    // Runs the dialog modally over details; false on Cancel.
    static bool Ask(QWidget* parent, TUserDetails& details);

private:
    QLineEdit* m_userName;
    QLineEdit* m_host;
    QLineEdit* m_password;
};

} // namespace quarim
