/*
 * Reports the workplace's Internet use over a range of months, taken either from the live payments
 * table or from backup tables chosen in a list. The constructor builds the month fields, the
 * backup check box and list, the buttons and a read-only fixed-width memo. It wires them up and
 * runs `dateChange` and `CB_UseBackupClick` once to set the starting state. `BitBtnOkClick` builds
 * temporary tables on the connection's session through `m_queryInetStat`, fills them from each
 * source table and selects the result. It then either hands an HTML report to `showReport` or the
 * A4 preview, or writes a text table into the memo through the shared `ReportText`.
 */
#include "workstation/payments/widgets/tinetstat.h"

#include "platform/printing/widgets/documentprinter.h"
#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/services/reporttext.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/inetstat.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace workstation {

namespace {

constexpr int kBackupListHeight = 90;
constexpr int kMonthFieldWidth = 90;

// The mask requires two digits, a dot and four digits. Both month fields share it and the fixed
// width.
QLineEdit* monthField(QWidget* parent, const QString& name, const QString& mask)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setInputMask(mask);
    field->setFixedWidth(kMonthFieldWidth);
    return field;
}

// The statistics sheet goes on upright A4 pages.
void previewReport(const QString& html, const QString& title, QWidget* parent)
{
    // The document is local, so it is destroyed as soon as `PreviewDocument` returns.
    QTextDocument document;
    document.setHtml(html);
    // 10 mm margins on every side.
    const QPageLayout page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    platform::PreviewDocument(document, page, title, parent);
}

} // namespace

// `m_queryInetStat` binds to the connection held in `m_context`. This works because `m_context` is
// declared first and so is initialised before the query.
TInetStat::TInetStat(Context context, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_queryInetStat(&m_context.connection)
{
    setObjectName(QStringLiteral("InetStat"));
    setWindowTitle(QStringLiteral("Статистика использования Интернета"));
    // There is no minimize button, and the window opens maximized.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // The begin and end months, both written as the months are everywhere ("01.2026").
    const QString monthMask = QStringLiteral("99.9999");
    m_begin = monthField(this, QStringLiteral("stat_begin"), monthMask);
    m_end = monthField(this, QStringLiteral("stat_end"), monthMask);
    top->addWidget(new QLabel(QStringLiteral("С"), this));
    top->addWidget(m_begin);
    top->addWidget(new QLabel(QStringLiteral("ПО"), this));
    top->addWidget(m_end);
    m_useBackup = new QCheckBox(QStringLiteral("Использовать Backup"), this);
    m_useBackup->setObjectName(QStringLiteral("CB_UseBackup"));
    top->addWidget(m_useBackup);
    top->addStretch();
    m_ok = new QPushButton(QStringLiteral("Отобрать"), this);
    m_ok->setObjectName(QStringLiteral("BitBtnOk"));
    // Auto-default is off on both buttons, so Enter in a month field does not press Отобрать or
    // Закрыть.
    m_ok->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setAutoDefault(false);
    top->addWidget(m_ok);
    top->addWidget(close);
    layout->addLayout(top);

    m_backups = new QListWidget(this);
    m_backups->setObjectName(QStringLiteral("LB_Backups"));
    // Multi-selection lets several backup tables feed one report. The list wraps into columns, top
    // to bottom, within a fixed 90-pixel band.
    m_backups->setSelectionMode(QAbstractItemView::MultiSelection);
    m_backups->setFlow(QListView::TopToBottom);
    m_backups->setWrapping(true);
    m_backups->setResizeMode(QListView::Adjust);
    m_backups->setFixedHeight(kBackupListHeight);
    layout->addWidget(m_backups);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width font keeps the columns of the text table aligned.
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A stretch factor of 1 gives the memo all the spare height.
    layout->addWidget(m_memo, 1);

    // Each edit of either month re-checks whether Отобрать can be pressed.
    connect(m_begin, &QLineEdit::textChanged, this, [this] { dateChange(); });
    connect(m_end, &QLineEdit::textChanged, this, [this] { dateChange(); });
    connect(m_useBackup, &QCheckBox::toggled, this, [this] { CB_UseBackupClick(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog deletes itself when closed, so no pointer to it may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);

    // Sets the starting state: the button follows the empty month fields, and the list is hidden
    // because the box starts unchecked.
    dateChange();
    CB_UseBackupClick();
}

void TInetStat::dateChange()
{
    // Enabled only when `ParseMonth` accepts both fields.
    m_ok->setEnabled(inetstat::ParseMonth(m_begin->text()) && inetstat::ParseMonth(m_end->text()));
}

void TInetStat::CB_UseBackupClick()
{
    const bool use = m_useBackup->isChecked();
    m_backups->setVisible(use);
    // Unchecking only hides the list. `BitBtnOkClick` then ignores it and reads just the payments
    // table.
    if (!use)
        return;
    // Each check re-reads the table names, dropping any earlier items and selection.
    m_backups->clear();
    DbQuery query(&m_context.connection);
    if (DbExecSQL(&query, inetstat::BackupTablesSql(m_context.settings.Settings().databaseName), 1, 0) != 0)
        return;
    // One list item per result row, taken from its first column.
    for (query.first(); !query.eof(); query.next())
        m_backups->addItem(query.value(0));
    // Starts with nothing selected. Pressing Отобрать with no selection runs only the
    // temporary-table and select steps, with no inserts.
    m_backups->clearSelection();
}

void TInetStat::BitBtnOkClick()
{
    const std::optional<QDate> begin = inetstat::ParseMonth(m_begin->text());
    const std::optional<QDate> end = inetstat::ParseMonth(m_end->text());
    // Repeats `dateChange`'s check because this slot is public and can be called directly.
    if (!begin || !end)
        return;
    const WorkstationSettings& settings = m_context.settings.Settings();
    // The period is tied to the workplace's department and number from the settings.
    const inetstat::Period period{settings.workPlaceDepart, settings.workPlaceNumber, *begin, *end};

    QStringList tables;
    // Sources are the selected backups in list order, or else only the payments table.
    if (m_useBackup->isChecked()) {
        for (int row = 0; row < m_backups->count(); ++row) {
            if (m_backups->item(row)->isSelected())
                tables << m_backups->item(row)->text();
        }
    } else {
        tables << QStringLiteral("payments");
    }
    // Every step runs even after one failed; the first failure is told.
    QString error;
    // Only the final select is opened, which leaves its rows in `m_queryInetStat` for `ReadRows`.
    const auto run = [&](const QString& sql, int open) {
        if (DbExecSQL(&m_queryInetStat, sql, open, 0) != 0 && error.isEmpty())
            error = DbLastError(&m_queryInetStat);
    };
    // Order: temporary tables first, then every table's inserts, then every table's `UsePcSql`
    // pass, then the select.
    run(inetstat::TempTablesSql(), 0);
    for (const QString& table : tables)
        run(inetstat::InsertSql(table, period.depart, period.number, *begin, *end), 0);
    for (const QString& table : tables)
        run(inetstat::UsePcSql(table, period.depart, period.number, *begin, *end), 0);
    run(inetstat::SelectSql(), 1);
    if (!error.isEmpty()) {
        m_context.ui.showMessage(QString(), QStringLiteral("Ошибка выполнения запроса:\n") + error);
        return;
    }
    const std::vector<inetstat::Row> rows = inetstat::ReadRows(m_queryInetStat);
    // An empty `printerType` function, or one returning 0, sends the result to the memo.
    if (m_context.printerType && m_context.printerType() != 0) {
        const QString html = inetstat::ReportHtml(period, rows);
        if (m_context.showReport)
            m_context.showReport(html);
        else
            previewReport(html, windowTitle(), this);
        return;
    }
    m_memo->clear();
    ReportText& report = m_context.report;
    report.Clear();
    report.Append(inetstat::TextTable(period, rows));
    // The report text uses CRLF line ends; they are turned into LF for the plain-text memo.
    m_memo->setPlainText(QString(report.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

} // namespace workstation
