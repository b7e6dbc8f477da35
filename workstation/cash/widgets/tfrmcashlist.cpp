/*
 * Lets the operator pick a register from those listed for a workplace depart and number. The list
 * is reloaded through LoadCashlist every time the dialog is shown; each line carries its row id,
 * and OK maps the current line's id back to the loaded rows to set Chosen. CashlistDialogChooser
 * runs the dialog modally and turns a cancel or an id of 0 into nullopt.
 */
#include "workstation/cash/widgets/tfrmcashlist.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/journal/cashlogger.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace workstation {

TfrmCashlist::TfrmCashlist(DbConnection& connection, int depart, int number, QWidget* owner, ILogger* logger)
    : QDialog(owner)
    , m_connection(connection)
    , m_depart(depart)
    , m_number(number)
    , m_logger(logger)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("frmCashlist"));
    setWindowTitle(QStringLiteral("Список ККМ"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("* Выберите по серийному номеру кассу\n"
                                                "* Если нужной кассы нет в списке, выберите кассу \"По умолчанию\"\n"
                                                "* По вопросам настройки ККМ обращайтесь в службу поддержки"),
                                 this));
    // The style hint lets a fixed-pitch font be picked even where no family of that name exists.
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    m_list->setFont(fixed);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // OK goes through btnOkClick, which records the choice before accepting.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOkClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmCashlist::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loading on every show, after the base handling, keeps the list current each time the dialog
    // opens.
    fill();
}

void TfrmCashlist::fill()
{
    LogLine(m_logger, QStringLiteral("TfrmCashlist::FormActivate"));
    m_list->clear();
    DbQuery query(&m_connection);
    const auto rows = LoadCashlist(query, m_depart, m_number, m_logger);
    // A failed load leaves an empty list, not the previous rows.
    m_rows = rows ? *rows : std::vector<CashlistRow>{};
    for (const CashlistRow& row : m_rows) {
        auto* item = new QListWidgetItem(row.line(), m_list);
        // The row id kept on the line is the key btnOkClick matches against m_rows.
        item->setData(Qt::UserRole, row.id);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void TfrmCashlist::btnOkClick()
{
    LogLine(m_logger, QStringLiteral("TfrmCashlist::btnOkClick"));
    // Reset first, so a choice from an earlier run cannot survive a failed match.
    m_chosen = CashlistRow{};
    // With no current line the id is 0, which matches no listed row.
    const int id = m_list->currentItem() ? m_list->currentItem()->data(Qt::UserRole).toInt() : 0;
    const auto match = std::find_if(m_rows.begin(), m_rows.end(), [id](const CashlistRow& row) { return row.id == id; });
    if (match != m_rows.end())
        m_chosen = *match;
    else
        LogLine(m_logger, QStringLiteral("TfrmCashlist::btnOkClick: Выбранный идентификатор не найден"));
    // Accepts even without a match; Chosen then has an id of 0, which Choose turns into nullopt.
    accept();
}

std::optional<CashlistRow> CashlistDialogChooser::Choose(int depart, int number)
{
    TfrmCashlist dialog(m_connection, depart, number, m_owner, m_logger);
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen().id == 0)
        return std::nullopt;
    return dialog.Chosen();
}

} // namespace workstation
