/*
 * Adds or edits one nominal of a payment type. The constructor builds the description, nominal and
 * attribute controls, plus optional minimum and maximum bounds whose edits follow their check
 * boxes. OKBtnClick reads the editor's code through a callback and checks the typed values,
 * reporting every problem at once. It then builds insert or update SQL, escaped through the shared
 * nominals query's connection, and runs it on that query. Each outcome is written to the work
 * journal. m_mode chooses between adding and editing, and editing takes the row id from the
 * query's current row.
 */
#include "workstation/config/paytypes/widgets/tokbottomdlg.h"

#include "platform/uiservice.h"
#include "workstation/config/paytypes/paytypesql.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/core/services/workjournal.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

// editorCode is called only when OK is pressed, so a code typed into the editor after this dialog
// opened is still used. Both bound boxes share one handler. The call after the connects disables
// both bound edits, since the boxes start unchecked.
TOKBottomDlg::TOKBottomDlg(FormServices& forms, QWidget* owner, DbQuery& nominals, WorkJournal& journal,
                           std::function<QString()> editorCode)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_nominals(nominals)
    , m_journal(journal)
    , m_editorCode(std::move(editorCode))
{
    setObjectName(QStringLiteral("OKBottomDlg"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("Description"));
    form->addRow(QStringLiteral("Описание"), m_description);
    m_nominal = new QLineEdit(this);
    m_nominal->setObjectName(QStringLiteral("Nominal"));
    form->addRow(QStringLiteral("Номинал"), m_nominal);
    layout->addLayout(form);
    m_attrIsNumber = new QCheckBox(QStringLiteral("Аттрибут = кол-во"), this);
    m_attrIsNumber->setObjectName(QStringLiteral("attr_is_number"));
    layout->addWidget(m_attrIsNumber);
    m_useMin = new QCheckBox(QStringLiteral("Мин значение атрибута, использовать"), this);
    m_useMin->setObjectName(QStringLiteral("CB_use_min_attr_value"));
    layout->addWidget(m_useMin);
    m_minValue = new QLineEdit(this);
    m_minValue->setObjectName(QStringLiteral("min_attr_value"));
    layout->addWidget(m_minValue);
    m_useMax = new QCheckBox(QStringLiteral("Макс значение атрибута, использовать"), this);
    m_useMax->setObjectName(QStringLiteral("CB_use_max_attr_value"));
    layout->addWidget(m_useMax);
    m_maxValue = new QLineEdit(this);
    m_maxValue->setObjectName(QStringLiteral("max_attr_value"));
    layout->addWidget(m_maxValue);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Ввести"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TOKBottomDlg::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_useMin, &QCheckBox::toggled, this, &TOKBottomDlg::CB_use_min_attr_valueClick);
    connect(m_useMax, &QCheckBox::toggled, this, &TOKBottomDlg::CB_use_min_attr_valueClick);
    CB_use_min_attr_valueClick();
    ApplyFont();
}

void TOKBottomDlg::CB_use_min_attr_valueClick()
{
    // Both pairs are refreshed whichever box toggled. Unchecking clears the value, so a hidden
    // bound never keeps stale text.
    for (auto [box, value] : {std::pair{m_useMin, m_minValue}, std::pair{m_useMax, m_maxValue}}) {
        if (!box->isChecked())
            value->clear();
        value->setEnabled(box->isChecked());
    }
}

void TOKBottomDlg::OKBtnClick()
{
    const QString descriptionText = m_description->text();
    // An empty description becomes no value. It shows as NULL in the journal and leaves
    // fields.description unset.
    const std::optional<QString> description = descriptionText.isEmpty() ? std::nullopt : std::optional<QString>(descriptionText);
    const QString codeText = m_editorCode ? m_editorCode() : QString();
    // A type not yet saved (or a code that is no number) has nowhere to hang a nominal.
    const auto code = ReadWholeNumber(codeText);
    // Returns without any message, leaving the dialog open.
    if (!code)
        return;
    const QString typed = m_nominal->text();
    const QString journalDescription
        = description ? QLatin1Char('\'') + *description + QLatin1Char('\'') : QStringLiteral("NULL");
    const QString journalTail
        = QStringLiteral("\n  code    = ") + codeText + QStringLiteral("\n  nominal ='") + typed + QStringLiteral("'");
    const bool add = m_mode == Mode::Add;
    // Writes an error entry carrying the code, the typed nominal and the description; the wording
    // depends on add or edit.
    auto failed = [&] {
        if (add)
            m_journal.Record(kRecordError,
                             QStringLiteral("Ошибка добавления номинала для платежа") + journalTail
                                 + QStringLiteral("  name    =") + journalDescription);
        else
            m_journal.Record(kRecordError,
                             QStringLiteral("Ошибка правки номинала для платежа") + journalTail + QStringLiteral("\n  name    =")
                                 + journalDescription);
    };

    NominalFields fields;
    fields.code = *code;
    fields.description = description;
    fields.attrIsNumber = m_attrIsNumber->isChecked();
    QStringList problems;
    const TypedField nominal = ReadPriceField(QStringLiteral("Номинал"), typed);
    // A blank nominal gets the standard empty-amount text rather than the reader's own problem.
    // fields.nominal is filled even when there are problems, but it is only used after the check
    // below passes.
    if (typed.trimmed().isEmpty())
        problems << AmountProblemText(QStringLiteral("Номинал"), AmountProblem::Empty);
    else if (!nominal.ok())
        problems << nominal.problem;
    fields.nominal = nominal.stored.toInt();
    // A bound is a number or nothing is written: its text goes into the statement.
    for (auto [box, value, target, name] :
         {std::tuple{m_useMin, m_minValue, &fields.lower, QStringLiteral("Мин значение атрибута")},
          std::tuple{m_useMax, m_maxValue, &fields.upper, QStringLiteral("Макс значение атрибута")}}) {
        // An unchecked bound is written as -1, and a checked but blank one as 0. For example, min
        // unchecked and max checked with "" gives lower "-1" and upper "0".
        if (!box->isChecked()) {
            *target = QStringLiteral("-1");
            continue;
        }
        const QString text = value->text().trimmed();
        const TypedField bound = ReadBoundField(name, text);
        if (!text.isEmpty() && !bound.ok())
            problems << bound.problem;
        *target = text.isEmpty() ? QStringLiteral("0") : bound.stored;
    }
    // All collected problems are shown together, one per line, and the dialog stays open for
    // correction.
    if (!problems.isEmpty()) {
        Ui().messageBox(QStringLiteral("Ошибка"), problems.join(u'\n'), platform::MsgIcon::Error, platform::MsgOk);
        return;
    }
    // Text is escaped through the nominals query's connection when it has one; otherwise it passes
    // through unchanged.
    const EscapeText escape
        = [this](const QString& text) { return m_nominals.connection() ? m_nominals.connection()->escapeString(text) : text; };
    QString sql;
    if (add) {
        sql = NominalInsertSql(fields, escape);
    } else {
        int error = 0;
        // In edit mode the row to update is the current row of m_nominals. A nonzero error only
        // journals the failure, and no SQL is run.
        const int id = DbGetInt(&m_nominals, QStringLiteral("id"), &error);
        if (error) {
            failed();
            return;
        }
        sql = NominalUpdateSql(fields, id, escape);
    }
    // Any nonzero result counts as failure. It is journaled but not shown to the user, and the
    // dialog stays open. Success journals a message and closes the dialog as accepted.
    if (DbExecSQL(&m_nominals, sql, 0, 0) != 0) {
        failed();
        return;
    }
    m_journal.Record(kRecordMessage,
                     (add ? QStringLiteral("Добавлен номинал для платежа") : QStringLiteral("Изменен номинал для платежа"))
                         + journalTail + QStringLiteral("\n  name    =") + journalDescription);
    accept();
}

} // namespace workstation
