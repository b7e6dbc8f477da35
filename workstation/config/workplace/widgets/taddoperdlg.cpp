/*
 * Builds the operator dialog from three line edits, an execute button and a hidden error label,
 * and runs it modally through an injected runner. RunDialog loads the fields and the operator id,
 * then runs. Execute passes the typed texts to WorkplaceConfig::WriteOperator. The dialog closes
 * as accepted only when that write succeeds; otherwise it shows the reason and stays open.
 */
#include "workstation/config/workplace/widgets/taddoperdlg.h"

#include "workstation/config/workplace/workplaceconfig.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

TAddOperDlg::TAddOperDlg(WorkplaceConfig& config, Runner runner, QWidget* owner)
    : QDialog(owner)
    , m_config(config)
    , m_runner(std::move(runner))
    , m_editCode(new QLineEdit)
    , m_editName(new QLineEdit)
    , m_editCashSection(new QLineEdit)
    , m_execute(new QPushButton(QStringLiteral("Выполнить")))
    , m_saveError(new QLabel)
{
    setObjectName(QStringLiteral("AddOperDlg"));
    m_editCode->setObjectName(QStringLiteral("EditCode"));
    m_editName->setObjectName(QStringLiteral("EditName"));
    m_editCashSection->setObjectName(QStringLiteral("EditCashSection"));
    m_saveError->setObjectName(QStringLiteral("SaveError"));
    m_saveError->setWordWrap(true);
    m_saveError->hide();
    // The validators limit what is typed to integers. Text set by RunDialog is not filtered, so
    // WriteOperator still rejects a code such as "1x".
    m_editCode->setValidator(new QIntValidator(m_editCode));
    m_editCashSection->setValidator(new QIntValidator(m_editCashSection));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Личный номер"), m_editCode);
    form->addRow(QStringLiteral("Фамилия И.О."), m_editName);
    form->addRow(QStringLiteral("Секция ККМ"), m_editCashSection);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(m_execute, QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
    connect(m_execute, &QPushButton::clicked, this, &TAddOperDlg::BitBtn1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_saveError);
    layout->addWidget(buttons);
    // With no runner given, the dialog runs modally with exec().
    if (!m_runner)
        m_runner = [](QDialog& dialog) { return dialog.exec(); };
}

int TAddOperDlg::RunDialog(bool adminMode, bool add, const QString& cashSection, const QString& name, const QString& operCode,
                           int id)
{
    // Outside administrator mode the fields and id are left as they were.
    if (!adminMode)
        return 0;
    setWindowTitle(add ? QStringLiteral("Добавление") : QStringLiteral("Правка"));
    // The id is kept for the execute button; 0 makes WriteOperator add a new row, any other id
    // edits that row.
    m_id = id;
    m_editCode->setText(operCode);
    m_editName->setText(name);
    m_editCashSection->setText(cashSection);
    // A reopened dialog must not show the previous failure.
    m_saveError->hide();
    // Returns QDialog::Accepted only after a successful save, since accept() is reached only then.
    return m_runner(*this);
}

void TAddOperDlg::BitBtn1Click()
{
    // A failure is journalled and boxed by the write; the dialog stays open with
    // what was typed, so that it can be mended and saved again.
    const platform::Outcome written
        = m_config.WriteOperator(m_id, m_editName->text(), m_editCode->text(), m_editCashSection->text());
    if (!written) {
        // The reason from the failed write is shown under the fields, after a fixed prefix.
        m_saveError->setText(QStringLiteral("Оператор не сохранен: ") + written.reason());
        m_saveError->show();
        return;
    }
    accept();
}

} // namespace workstation
