/*
 * Builds and shows shift reports. The settings page picks a day, a shift number, one of five
 * report kinds, archive tables and a grouping per detail code; the report page shows the text with
 * print, save and close. With a connection, the constructor syncs the detail list, lets Refresh
 * pick the day and load its shift numbers, then enables creation. BCreateClick first writes
 * changed groupings, then fills the text from either MakeOperatorReport or one of four
 * ShiftReportMaker documents. The flags m_shiftListOpen and m_detailsOpen and the map
 * m_heldGroupings carry state between these steps.
 */
#include "workstation/cash/widgets/treport_f.h"
#include "workstation/core/db/officetime.h"

#include "platform/widgets/numericedits.h"

#include "platform/uiservice.h"
#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/report/operatorreport.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/printing/reportprinting.h"
#include "workstation/core/printing/widgets/reportpageprint.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace workstation {

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка!!!");
// Height of the archive list while the archive is used; 0 collapses it.
constexpr int kBackupPanelHeight = 144;
// Index 4 is the operator report; the first four match kDocuments in BCreateClick.
const char* const kRadioTitles[]
    = {"Кассовая справка нал. плат.", "Кассовая справка безнал. плат", "Сводная справка", "Отчет КМ-6", "Отчет оператора"};
const char* const kRadioNames[] = {"rb_reportMC12", "rb_reportMC12b", "rb_reportSvodSprav", "rb_reportKM6", "rb_reportOper"};
constexpr int kOperatorReport = 4;
// Index of the "Отчет" tab, the second one added.
constexpr int kReportPage = 1;
// The chosen index, 0 or 1, is what gets stored in show_expand_nominal.
const QStringList kGroupings{QStringLiteral("по типу"), QStringLiteral("по типу и номиналу")};
enum DetailColumn { kCodeColumn, kNameColumn, kGroupColumn };

void errorBox(platform::UiService& ui, const QString& text)
{
    ui.messageBox(kErrorCaption, text, platform::MsgIcon::Error, platform::MsgOk);
}

QFont reportFont()
{
    const QString family = QStringLiteral("Lucida Console");
    // Lucida Console when installed, otherwise the system fixed-pitch font, in both cases at 9.75
    // points.
    QFont font = QFontDatabase::hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9.75);
    return font;
}

} // namespace

TReport_f::TReport_f(FormServices& forms, CashSubsystem& cash, DbConnection& connection, QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_cash(cash)
    , m_connection(connection)
    , m_journal(cash.Context().journal)
    , m_maker(connection, cash)
    , m_pages(new QTabWidget(this))
    , m_useBackup(new QCheckBox(QStringLiteral("Использовать Архив"), this))
    , m_backupPanel(new QWidget(this))
    , m_backups(new QListWidget(m_backupPanel))
    , m_date(new platform::DateEdit(this))
    , m_operByDay(new QCheckBox(QStringLiteral("Авто-выбор оператора"), this))
    , m_shifts(new QComboBox(this))
    , m_create(new QPushButton(QStringLiteral("Сформировать"), this))
    , m_details(new QTableWidget(0, 3, this))
    , m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("Report_f"));
    setWindowTitle(QStringLiteral("Просмотр отчета за смену"));
    m_useBackup->setObjectName(QStringLiteral("CB_UseBackup"));
    m_backups->setObjectName(QStringLiteral("LB_Backups"));
    // Several archive tables can be picked; all selected ones go into the operator report request.
    m_backups->setSelectionMode(QAbstractItemView::MultiSelection);
    m_date->setObjectName(QStringLiteral("oper_d"));
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_date->setCalendarPopup(true);
    m_date->setToolTip(QStringLiteral("Выберите дату"));
    m_operByDay->setObjectName(QStringLiteral("CB_OperByDay"));
    // Checked, a change of date reloads the shift numbers for that day.
    m_operByDay->setChecked(true);
    m_shifts->setObjectName(QStringLiteral("CB_Smena"));
    m_create->setObjectName(QStringLiteral("BCreate"));
    m_create->setDefault(true);
    m_details->setObjectName(QStringLiteral("DBGridEh1"));
    m_details->setHorizontalHeaderLabels({QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Группировать")});
    m_details->verticalHeader()->hide();
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFont(reportFont());

    // Page "Настройка".
    auto* settingsPage = new QWidget(m_pages);
    settingsPage->setObjectName(QStringLiteral("TS_SelectDetail"));
    auto* left = new QVBoxLayout;
    left->addWidget(m_useBackup);
    auto* backupLayout = new QVBoxLayout(m_backupPanel);
    backupLayout->setContentsMargins(0, 0, 0, 0);
    backupLayout->addWidget(m_backups);
    left->addWidget(m_backupPanel);
    left->addWidget(new QLabel(QStringLiteral("Дата смены"), settingsPage));
    left->addWidget(m_date);
    left->addWidget(m_operByDay);
    left->addWidget(new QLabel(QStringLiteral("Номер смены:"), settingsPage));
    left->addWidget(m_shifts);
    auto* reports = new QGroupBox(QStringLiteral("Отчеты"), settingsPage);
    auto* reportsLayout = new QVBoxLayout(reports);
    for (int i = 0; i < 5; ++i) {
        m_radios[size_t(i)] = new QRadioButton(QString::fromUtf8(kRadioTitles[i]), reports);
        m_radios[size_t(i)]->setObjectName(QString::fromLatin1(kRadioNames[i]));
        reportsLayout->addWidget(m_radios[size_t(i)]);
        // No radio starts checked, so creation stays disabled until one is chosen.
        connect(m_radios[size_t(i)], &QRadioButton::toggled, this, [this] { UpdateCreate(); });
    }
    left->addWidget(reports);
    left->addWidget(m_create);
    left->addStretch();
    auto* detailBox = new QGroupBox(QStringLiteral("Уровень детализации отчета"), settingsPage);
    auto* detailLayout = new QVBoxLayout(detailBox);
    detailLayout->addWidget(m_details);
    auto* settingsLayout = new QHBoxLayout(settingsPage);
    settingsLayout->addLayout(left);
    settingsLayout->addWidget(detailBox, 1);
    m_pages->addTab(settingsPage, QStringLiteral("Настройка"));

    // Page "Отчет".
    auto* reportPage = new QWidget(m_pages);
    reportPage->setObjectName(QStringLiteral("TS_Report"));
    auto* print = new QPushButton(QStringLiteral("Печать"), reportPage);
    print->setObjectName(QStringLiteral("BPrint"));
    auto* save = new QPushButton(QStringLiteral("Сохранить"), reportPage);
    save->setObjectName(QStringLiteral("BSave"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), reportPage);
    close->setObjectName(QStringLiteral("Button1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* reportLayout = new QVBoxLayout(reportPage);
    reportLayout->addWidget(m_memo);
    reportLayout->addLayout(buttons);
    m_pages->addTab(reportPage, QStringLiteral("Отчет"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    resize(900, 560);

    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        if (m_operByDay->isChecked())
            ReloadShiftList();
        UpdateCreate();
    });
    // A click reloads the list whether the box was checked or cleared.
    connect(m_operByDay, &QCheckBox::clicked, this, [this] {
        ReloadShiftList();
        UpdateCreate();
    });
    connect(m_shifts, &QComboBox::currentIndexChanged, this, [this] { UpdateCreate(); });
    connect(m_useBackup, &QCheckBox::clicked, this, [this] { ApplyBackups(); });
    connect(m_create, &QPushButton::clicked, this, [this] { BCreateClick(); });
    connect(print, &QPushButton::clicked, this, [this] { BPrintClick(); });
    connect(save, &QPushButton::clicked, this, [this] {
        // SaveTo shows its own error, so the outcome is dropped here.
        const platform::FileChoice chosen = Ui().saveFileName({.caption = QStringLiteral("Сохранить отчет"),
                                                               .folder = QStringLiteral("report"),
                                                               .filter = QStringLiteral("*.txt|*.txt"),
                                                               .defaultExt = QStringLiteral("txt")});
        if (!chosen.cancelled())
            std::ignore = SaveTo(chosen.path);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    // The last report is cleared on every opening.
    m_cash.Report().Clear();
    // Without a connection nothing is loaded and the create button stays disabled; UpdateCreate
    // checks the connection as well.
    if (!m_connection.connected()) {
        m_create->setEnabled(false);
        return;
    }
    if (m_maker.SyncDetailList())
        LoadDetails();
    // With auto selection checked, Refresh fills the shift list itself; otherwise the list is
    // loaded just below, so either way it is filled once.
    Refresh();
    if (!m_operByDay->isChecked())
        ReloadShiftList();
    UpdateCreate();
    // The box starts cleared, so this collapses the archive panel.
    ApplyBackups();
}

void TReport_f::Refresh()
{
    const WorkstationSettings& s = m_cash.Context().settings.Settings();
    DbQuery query(&m_connection);
    // The operator's name and day of the workplace row for this depart and number, the day
    // formatted in office time.
    const QString sql = QStringLiteral("select operators.name as oper_name, date_format(")
        + OfficeTimeSql(QStringLiteral("oper_dt"))
        + QStringLiteral(",'%d.%m.%Y') as oper_d, oper_dt "
                         "from workplace left join operators on operators.id = workplace.oper_id where depart =")
        + QString::number(s.workPlaceDepart) + QStringLiteral(" and number =") + QString::number(s.workPlaceNumber);
    // A failed query leaves the day and the shift list untouched.
    if (DbExecSQL(&query, sql, 1, 0) != 0) {
        errorBox(Ui(), QStringLiteral("Ошибка выборки данных из таблицы 'WORKPLACE'"));
        return;
    }
    // An empty or malformed day gives an invalid date, which is never applied.
    QDate day = QDate::fromString(query.value(QStringLiteral("oper_d")), QStringLiteral("dd.MM.yyyy"));
    // The open shift's own day, as its row keeps it: the operator's day read from a
    // stored time moves with the office's offset, and the shift would not be listed.
    const ISmena& shift = m_cash.Shift().Smena();
    // A shift number of 0 means there is no open shift, so the workplace row's day stands.
    if (shift.SMENA_NUMBER != 0 && shift.SMENA_DATE.isValid())
        day = shift.SMENA_DATE;
    // setDate emits dateChanged, whose handler reloads the list; when the day is unchanged or
    // invalid no signal comes, so the list is loaded for the date already shown.
    if (day.isValid() && day != m_date->date())
        m_date->setDate(day);
    else if (m_operByDay->isChecked())
        ReloadShiftList(); // the same day: the list still has to be filled once
}

void TReport_f::ReloadShiftList()
{
    const std::optional<QStringList> numbers = m_maker.ShiftNumbers(m_date->date());
    // On failure the previous list and m_shiftListOpen are kept.
    if (!numbers) {
        errorBox(Ui(), QStringLiteral("Ошибка выборки данных из таблицы 'report_mc12' "));
        return;
    }
    m_shiftListOpen = true;
    // Blocked, so clearing and refilling do not emit index changes; callers run UpdateCreate
    // themselves.
    const QSignalBlocker blocker(m_shifts);
    m_shifts->clear();
    m_shifts->addItems(*numbers);
    // An empty day leaves no current index, which keeps creation disabled.
    if (!numbers->isEmpty())
        m_shifts->setCurrentIndex(0);
}

void TReport_f::UpdateCreate()
{
    const bool chosen = std::any_of(m_radios.begin(), m_radios.end(), [](QRadioButton* r) { return r->isChecked(); });
    m_create->setEnabled(m_connection.connected() && chosen && m_shiftListOpen && m_shifts->count() > 0
                         && m_shifts->currentIndex() >= 0);
}

void TReport_f::ApplyBackups()
{
    const bool use = m_useBackup->isChecked();
    // A fixed height of 0 collapses the panel while keeping it in the layout.
    m_backupPanel->setFixedHeight(use ? kBackupPanelHeight : 0);
    if (!use)
        return;
    // Rebuilt each time the box is checked, with no table selected until the operator picks one.
    m_backups->clear();
    DbQuery query(&m_connection);
    // The tables of the configured database whose names start with "payments", the database name
    // quoted as an identifier.
    const QString sql = QStringLiteral("show tables from ") + quoteIdentifier(m_cash.Context().settings.Settings().databaseName)
        + QStringLiteral(" like 'payments%'");
    // A failed query leaves the list empty, with no message.
    if (DbExecSQL(&query, sql, 1, 0) != 0)
        return;
    for (query.first(); !query.eof(); query.next())
        m_backups->addItem(query.value(0));
    m_backups->clearSelection();
}

void TReport_f::LoadDetails()
{
    DbQuery query(&m_connection);
    // Failure empties the table and clears the flag, so BCreateClick skips writing groupings.
    m_detailsOpen = DbExecSQL(&query, ShiftReportMaker::kDetailListSql, 1, 0) == 0;
    // Held changes are dropped with each reload; WriteDetails has stored them before calling this.
    m_heldGroupings.clear();
    m_details->setRowCount(0);
    if (!m_detailsOpen)
        return;
    m_details->setRowCount(query.recordCount());
    for (int row = 0; row < query.recordCount(); ++row) {
        // Record numbers start at 1, hence row + 1.
        query.setRecNo(row + 1);
        const int code = DbGetInt(&query, QStringLiteral("code"));
        auto* codeItem = new QTableWidgetItem(QString::number(code));
        codeItem->setFlags(codeItem->flags() & ~Qt::ItemIsEditable);
        m_details->setItem(row, kCodeColumn, codeItem);
        auto* nameItem = new QTableWidgetItem(query.value(QStringLiteral("short_name")));
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        m_details->setItem(row, kNameColumn, nameItem);
        auto* grouping = new QComboBox(m_details);
        grouping->addItems(kGroupings);
        // Any nonzero stored value shows "по типу и номиналу".
        grouping->setCurrentIndex(DbGetInt(&query, QStringLiteral("show_expand_nominal")) != 0 ? 1 : 0);
        // Only combos the operator changes get entries, one per code keeping the latest index.
        connect(grouping, &QComboBox::currentIndexChanged, this, [this, code](int index) { m_heldGroupings[code] = index; });
        m_details->setCellWidget(row, kGroupColumn, grouping);
    }
}

bool TReport_f::WriteDetails()
{
    DbQuery update(&m_connection);
    bool ok = true;
    m_detailsError.clear();
    // One update per changed code; a failure does not stop the rest, and only the last error text
    // is kept.
    for (const auto& [code, grouping] : m_heldGroupings) {
        const QString sql = QStringLiteral("update detail_list set show_expand_nominal = ") + QString::number(grouping)
            + QStringLiteral(" where code = ") + QString::number(code);
        if (DbExecSQL(&update, sql, 0, 0) != 0) {
            ok = false;
            m_detailsError = DbLastError(&update);
        }
    }
    // Reloading shows what the table now holds and empties the map of held changes.
    LoadDetails();
    return ok;
}

void TReport_f::BCreateClick()
{
    // Groupings are saved before every creation; a failure is shown but the report is still built.
    if (m_detailsOpen && !WriteDetails())
        errorBox(Ui(), QStringLiteral("Не удалось сохранить уровень детализации отчета\n") + m_detailsError);
    if (!m_shiftListOpen || m_shifts->count() == 0 || m_shifts->currentIndex() < 0)
        return;
    // The combo's text is the shift number itself.
    const int shiftNumber = m_shifts->currentText().toInt();
    const QDate day = m_date->date();
    // Only the operator report switches to the report page; the other four leave the settings page
    // showing.
    if (m_radios[kOperatorReport]->isChecked()) {
        MakeOperatorReportClick(shiftNumber, day);
        return;
    }
    static constexpr ShiftDocument kDocuments[]
        = {ShiftDocument::MC12, ShiftDocument::MC12Beznal, ShiftDocument::Svod, ShiftDocument::KM6};
    // The radios share one group box and exclude each other, so at most one document is made.
    for (int i = 0; i < 4; ++i) {
        if (m_radios[size_t(i)]->isChecked())
            m_memo->setPlainText(m_maker.MakeDocument(kDocuments[i], day, shiftNumber));
    }
}

void TReport_f::MakeOperatorReportClick(int shiftNumber, const QDate& day)
{
    const WorkstationSettings& s = m_cash.Context().settings.Settings();
    OperatorReportRequest request;
    request.depart = s.workPlaceDepart;
    request.number = s.workPlaceNumber;
    // The operator is the current record's, whatever the auto selection box says.
    request.operatorId = m_cash.Record().Info().operId;
    request.shiftNumber = shiftNumber;
    request.date = day;
    request.useArchive = m_useBackup->isChecked();
    // Selected archive tables are collected in list order and sent together with the archive flag.
    for (int row = 0; row < m_backups->count(); ++row) {
        if (m_backups->item(row)->isSelected())
            request.archiveTables << m_backups->item(row)->text();
    }
    request.operatorRow = ReadOperatorPrinterRow(m_connection, s.workPlaceDepart, s.workPlaceNumber, request.operatorId);
    // On failure the error is journaled and shown, and the text already displayed stays.
    if (const platform::Outcome made = MakeOperatorReport(m_connection, request, m_cash.Report()); !made) {
        const QString text = QStringLiteral("Ошибка формирования отчета: ") + made.reason();
        m_journal.Record(kRecordError, text);
        errorBox(Ui(), text);
        return;
    }
    QString shown = m_cash.Report().Text();
    // Line breaks are shown as plain newlines in the text field.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_memo->setPlainText(shown);
    m_pages->setCurrentIndex(kReportPage);
    m_journal.Record(kRecordMessage, QStringLiteral("Отчет сформирован"));
}

platform::Outcome TReport_f::SaveTo(const QString& path)
{
    // Saves the text as displayed, i.e. the last report built.
    const platform::Outcome saved = SaveReportText(path, m_memo->toPlainText());
    if (!saved)
        errorBox(Ui(), saved.text(QStringLiteral("Не удалось сохранить отчет в файл"), path));
    return saved;
}

bool TReport_f::BPrintClick()
{
    const bool printed = PrintReport();
    // Both outcomes are journaled.
    if (printed)
        m_journal.Record(kRecordMessage, kReportPrinted);
    else
        m_journal.Record(kRecordError, kReportPrintFailed);
    return printed;
}

bool TReport_f::PrintReport()
{
    const WorkstationSettings& s = m_cash.Context().settings.Settings();
    const OperatorPrinterRow row
        = ReadOperatorPrinterRow(m_connection, s.workPlaceDepart, s.workPlaceNumber, m_cash.Record().Info().operId);
    const int printerType = row.printerType;
    const int printerIndex = row.printerIndex;
    const ReportPrinterSettings printers = ReadReportPrinterSettings(m_cash.Context().settings.SettingsPath());
    const QString text = m_memo->toPlainText();
    // Printer type 0 prints raw with the raw printer setting; any other type prints pages on the
    // printer at printerIndex, with the configured PDF file.
    if (printerType == 0)
        return PrintReportRaw(Ui(), text, printers.raw);
    return PrintReportPages(Ui(), text, printerIndex, printers.pdfFile);
}

} // namespace workstation
