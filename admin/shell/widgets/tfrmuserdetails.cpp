/*
 * A modal dialog that edits an account's user name, host and password. Ask loads the given
 * details, runs the dialog and copies the fields back only on OK. The password box is cleared and
 * marked unmodified on load, so Details reports passwordModified only when the user typed into it.
 * This lets the caller tell an untouched password from a new or emptied one.
 */
#include "admin/shell/widgets/tfrmuserdetails.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarim {

namespace {

// The minimum width of each line edit, in average character widths.
constexpr int kEditChars = 40;

} // namespace

TfrmUserDetails::TfrmUserDetails(QWidget* parent)
    : QDialog(parent)
    , m_userName(new QLineEdit(this))
    , m_host(new QLineEdit(this))
    , m_password(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmUserDetails"));
    setWindowTitle(QStringLiteral("User Details"));
    m_userName->setObjectName(QStringLiteral("edtUserName"));
    m_host->setObjectName(QStringLiteral("edtHost"));
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // Room for a full host name as an account names it, not just a few characters.
    for (QLineEdit* edit : {m_userName, m_host, m_password})
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * kEditChars);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User Name:"), m_userName);
    form->addRow(QStringLiteral("Host:"), m_host);
    form->addRow(QStringLiteral("Password:"), m_password);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("BitBtn2"));
    // The default button, so Enter in any field accepts the dialog.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("BitBtn1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // As large as its contents and no larger: a window manager draws no resize
    // handle under the buttons of a window that cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmUserDetails::SetDetails(const TUserDetails& details)
{
    m_userName->setText(details.userName);
    m_host->setText(details.host);
    m_password->clear();
    // The modified flag is reset explicitly, so only editing after the load counts as a change.
    m_password->setModified(false);
}

TUserDetails TfrmUserDetails::Details() const
{
    TUserDetails details;
    details.userName = m_userName->text();
    details.host = m_host->text();
    details.password = m_password->text();
    // An untouched empty box and one the user deliberately cleared return the same text but differ
    // here.
    details.passwordModified = m_password->isModified();
    return details;
}

bool TfrmUserDetails::Ask(QWidget* parent, TUserDetails& details)
{
    TfrmUserDetails dialog(parent);
    dialog.SetDetails(details);
    // On Cancel or when the window is closed, details is left as it was passed in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    details = dialog.Details();
    return true;
}

} // namespace quarim
