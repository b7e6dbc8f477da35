/*
 * Builds the Database Login window from four line edits and reads and writes its contents as
 * LoginDialog::Values. It also provides a port that runs that window modally over the program's
 * owner window. The port fills the fields from the defaults, runs exec, and returns the values
 * only when the user accepts; Cancel, Escape or closing the window gives an empty optional.
 * setValues also moves the keyboard focus, so it belongs after the window is built.
 */
#include "mysqlaccess/widgets/tmysqllogindialog.h"

#include "mysqlaccess/mysqlserver.h"
#include "platform/widgets/programwindows.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace mysqlaccess {
namespace {

// The longest user name a server takes (MariaDB's); a password has no limit.
constexpr int kMaxUserNameLength = 128;

class WindowLoginDialog final : public LoginDialog {
public:
    std::optional<Values> ask(const Values& defaults) override
    {
        TMySQLLoginDialog dialog(platform::ownerWindow());
        dialog.setValues(defaults);
        // exec blocks in a local event loop until the window closes; any result other than
        // Accepted counts as cancelled.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.values();
    }
};

} // namespace

TMySQLLoginDialog::TMySQLLoginDialog(QWidget* parent)
    : QDialog(parent)
    , m_databaseName(new QLineEdit(TMySQLServer::LoopbackHost(), this))
    , m_port(new QLineEdit(this))
    , m_userName(new QLineEdit(this))
    , m_password(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Database Login"));
    // Up to five digits, blanks for the rest; Qt's mask text names only the blank
    // character after the ';' (a "0" there would make zeros count as blanks).
    m_port->setInputMask(QStringLiteral("99999; "));
    m_port->setText(QStringLiteral("3306"));
    m_userName->setMaxLength(kMaxUserNameLength);
    // Lifts QLineEdit's default cap of 32767 characters so a long stored password is not cut
    // short.
    m_password->setMaxLength(std::numeric_limits<int>::max());
    m_password->setEchoMode(QLineEdit::Password);

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Server:"), m_databaseName);
    layout->addRow(QStringLiteral("Port:"), m_port);
    layout->addRow(QStringLiteral("&User Name:"), m_userName);
    layout->addRow(QStringLiteral("&Password:"), m_password);
    auto* buttons = new QDialogButtonBox(this);
    // OK is the default button, so Enter in any field accepts.
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TMySQLLoginDialog::setValues(const LoginDialog::Values& values)
{
    m_databaseName->setText(values.server);
    m_port->setText(values.port);
    m_userName->setText(values.userName);
    m_password->setText(values.password);
    (values.userName.isEmpty() ? m_userName : m_password)->setFocus();
}

LoginDialog::Values TMySQLLoginDialog::values() const
{
    return {m_databaseName->text(), m_port->text(), m_userName->text(), m_password->text()};
}

std::shared_ptr<LoginDialog> makeWindowLoginDialog()
{
    return std::make_shared<WindowLoginDialog>();
}

} // namespace mysqlaccess
