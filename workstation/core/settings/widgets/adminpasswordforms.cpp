/*
 * Builds two small modal password dialogs that share one layout: masked line edits above an
 * Execute/Cancel row. Cancel rejects at once. Execute runs the dialog's own check and accepts only
 * when it passes; otherwise the dialog stays open with no message. Each dialog clears its fields
 * and focuses the first one every time it is shown, so nothing typed earlier survives a reopen.
 */
#include "workstation/core/settings/widgets/adminpasswordforms.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

namespace {

const QString kExecute = QStringLiteral("Выполнить");
const QString kCancel = QStringLiteral("Отменить");

// The hint serves as both tooltip and placeholder; the enter form passes an empty one.
QLineEdit* makePasswordEdit(QWidget* parent, const QString& hint)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setToolTip(hint);
    edit->setPlaceholderText(hint);
    return edit;
}

// Returns Execute unconnected, so each dialog wires its own check. As the default button, it also
// fires on Enter in an edit.
QPushButton* addButtons(QDialog* dialog, QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    auto* execute = new QPushButton(kExecute, dialog);
    auto* cancel = new QPushButton(kCancel, dialog);
    execute->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addStretch();
    row->addWidget(execute);
    row->addWidget(cancel);
    layout->addLayout(row);
    return execute;
}

} // namespace

TAdminPasswordEnterForm::TAdminPasswordEnterForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Пароль администратора"));
    auto* layout = new QVBoxLayout(this);
    m_edit = makePasswordEdit(this, QString());
    layout->addWidget(m_edit);
    m_execute = addButtons(this, layout);
    connect(m_execute, &QPushButton::clicked, this, &TAdminPasswordEnterForm::executeClick);
}

// Stores the password before exec(), so executeClick compares against it. Returns true only when
// the dialog was accepted.
bool TAdminPasswordEnterForm::enterPassword(const QString& adminPassword)
{
    m_adminPassword = adminPassword;
    return exec() == QDialog::Accepted;
}

// Clearing here rather than in the constructor empties the field on every show, including repeated
// enterPassword calls.
void TAdminPasswordEnterForm::showEvent(QShowEvent* event)
{
    m_edit->clear();
    m_edit->setFocus();
    QDialog::showEvent(event);
}

void TAdminPasswordEnterForm::executeClick()
{
    // A wrong password says nothing: the dialog just stays open.
    if (m_edit->text() == m_adminPassword)
        accept();
}

TAdminPasswordChangeForm::TAdminPasswordChangeForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Изменение пароля"));
    setToolTip(QStringLiteral("Изменение пароля администратора"));
    auto* layout = new QVBoxLayout(this);
    m_new = makePasswordEdit(this, QStringLiteral("Новый пароль"));
    m_confirm = makePasswordEdit(this, QStringLiteral("Подтверждение пароля"));
    layout->addWidget(m_new);
    layout->addWidget(m_confirm);
    m_execute = addButtons(this, layout);
    connect(m_execute, &QPushButton::clicked, this, &TAdminPasswordChangeForm::executeClick);
}

QString TAdminPasswordChangeForm::newPassword() const
{
    return m_new->text();
}

void TAdminPasswordChangeForm::showEvent(QShowEvent* event)
{
    m_new->clear();
    m_confirm->clear();
    m_new->setFocus();
    QDialog::showEvent(event);
}

void TAdminPasswordChangeForm::executeClick()
{
    // Two empty entries are equal, so an empty new password is accepted.
    if (m_new->text() == m_confirm->text())
        accept();
}

} // namespace workstation
