/*
 * Edits one row of the payment-type script model in place. The constructor fills the field and
 * script combos and preselects them from that row. OK writes the choices back into the row and
 * calls beforePost; reject removes the row when it was appended for adding. Nothing here writes to
 * the database: the row stays pending in the model until its owner applies it.
 */
#include "workstation/config/paytypes/widgets/taddpaytypescriptform.h"

#include "workstation/core/db/cachedtablemodel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

namespace {

// The payment window's controls whose exit can run a script.
const QStringList kScriptFields{QStringLiteral("Phone"),      QStringLiteral("Account"),
                                QStringLiteral("Attribute"),  QStringLiteral("Client"),
                                QStringLiteral("Start_Date"), QStringLiteral("End_Date"),
                                QStringLiteral("Source"),     QStringLiteral("SourceNumber"),
                                QStringLiteral("btnOk"),      QString()};

} // namespace

TAddPaytypeScriptForm::TAddPaytypeScriptForm(FormServices& forms, QWidget* owner, bool add, CachedTableModel& rows, int row,
                                             const QList<QPair<QString, QString>>& scripts,
                                             std::function<void(int row)> beforePost)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_rows(rows)
    , m_row(row)
    , m_add(add)
    , m_beforePost(std::move(beforePost))
{
    setObjectName(QStringLiteral("AddPaytypeScriptForm"));
    setWindowTitle(add ? QStringLiteral("Добавление запросов связи") : QStringLiteral("Изменение запросов связи"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_fieldName = new QComboBox(this);
    m_fieldName->setObjectName(QStringLiteral("field_name"));
    m_fieldName->addItems(kScriptFields);
    form->addRow(QStringLiteral("Поле активации"), m_fieldName);
    m_script = new QComboBox(this);
    m_script->setObjectName(QStringLiteral("script_number"));
    // Each script shows its comment and carries its number as item data, so the row stores the
    // number while the user sees the name.
    for (const auto& [number, comment] : scripts)
        m_script->addItem(comment, number);
    form->addRow(QStringLiteral("Алгоритм связи"), m_script);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Выполнить"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отменить"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TAddPaytypeScriptForm::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &TAddPaytypeScriptForm::CancelBtnClick);

    // A new row starts with no field chosen; an edited row selects the item whose text matches its
    // stored field name, or none when nothing matches.
    m_fieldName->setCurrentIndex(add ? -1 : m_fieldName->findText(m_rows.Value(m_row, QStringLiteral("field_name"))));
    // Chosen by data, not text, since the row stores the script number.
    m_script->setCurrentIndex(m_script->findData(m_rows.Value(m_row, QStringLiteral("script_number"))));
    ApplyFont();
}

void TAddPaytypeScriptForm::OKBtnClick()
{
    // The field name is written even when no item is chosen, as empty text, while the script
    // number keeps its old value when no script is chosen.
    m_rows.SetValue(m_row, QStringLiteral("field_name"), m_fieldName->currentText());
    if (m_script->currentIndex() >= 0)
        m_rows.SetValue(m_row, QStringLiteral("script_number"), m_script->currentData().toString());
    if (m_beforePost)
        m_beforePost(m_row);
    accept();
}

void TAddPaytypeScriptForm::reject()
{
    // Only a row added for this dialog is removed; an edited row keeps its values, since they are
    // written only on OK.
    if (m_add)
        m_rows.DeleteRow(m_row);
    QDialog::reject();
}

} // namespace workstation
