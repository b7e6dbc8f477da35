#include "mysqlaccess/widgets/tmysqllogindialog.h"

#include "mysqlaccess/mysqlserver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace mysqlaccess {
namespace {

constexpr int kMaxNameLength = 31;

class WindowLoginDialog final : public LoginDialog {
public:
    std::optional<Values> ask(const Values& defaults) override
    {
        TMySQLLoginDialog dialog(QApplication::activeWindow());
        dialog.setValues(defaults);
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
    m_port->setInputMask(QStringLiteral("99999;0; "));
    m_port->setText(QStringLiteral("3306"));
    m_userName->setMaxLength(kMaxNameLength);
    m_password->setMaxLength(kMaxNameLength);
    m_password->setEchoMode(QLineEdit::Password);

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Server:"), m_databaseName);
    layout->addRow(QStringLiteral("Port:"), m_port);
    layout->addRow(QStringLiteral("&User Name:"), m_userName);
    layout->addRow(QStringLiteral("&Password:"), m_password);
    auto* buttons = new QDialogButtonBox(this);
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
