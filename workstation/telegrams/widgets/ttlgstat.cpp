/*
 * Shows telegraph statistics for a date range in a maximized dialog. "Отобрать" builds a sheet
 * from the two dates and the request values held in the services, then shows it in a read-only
 * memo and stores it in the shared report buffer. "Печать" prints either the buffer or the memo's
 * text, depending on the printer type. The buffer is cleared when the dialog is built, so printing
 * before a successful selection prints no sheet from an earlier report.
 */
#include "workstation/telegrams/widgets/ttlgstat.h"

#include "platform/widgets/numericedits.h"

#include "platform/uiservice.h"
#include "workstation/core/printing/reportprinting.h"
#include "workstation/core/printing/widgets/reportpageprint.h"
#include "workstation/core/services/reporttext.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

namespace {

QDateEdit* dateField(const QString& name, QWidget* parent)
{
    // Both fields start at today's date and open a calendar for picking.
    auto* field = new platform::DateEdit(QDate::currentDate(), parent);
    field->setObjectName(name);
    field->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    field->setCalendarPopup(true);
    field->setToolTip(QStringLiteral("Выберите дату"));
    return field;
}

} // namespace

TTlgStat::TTlgStat(FormServices& forms, TlgStatServices services, QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_s(std::move(services))
{
    setObjectName(QStringLiteral("TTlgStat"));
    setWindowTitle(QStringLiteral("Статистика телеграфа"));
    setWindowState(windowState() | Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_begin = dateField(QStringLiteral("stat_begin"), this);
    m_end = dateField(QStringLiteral("stat_end"), this);
    top->addWidget(new QLabel(QStringLiteral("С"), this));
    top->addWidget(m_begin);
    top->addWidget(new QLabel(QStringLiteral("ПО"), this));
    top->addWidget(m_end);
    auto* ok = new QPushButton(QStringLiteral("Отобрать"), this);
    ok->setObjectName(QStringLiteral("BitBtnOk"));
    auto* print = new QPushButton(QStringLiteral("Печать"), this);
    print->setObjectName(QStringLiteral("BitBtnPrint"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("BitBtnCancel"));
    top->addWidget(ok);
    top->addWidget(print);
    top->addWidget(close);
    top->addStretch(1);
    layout->addLayout(top);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A typewriter font keeps every character the same width, and no wrapping keeps each sheet
    // line whole.
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::TypeWriter);
    m_memo->setFont(courier);
    layout->addWidget(m_memo, 1);

    connect(ok, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(print, &QPushButton::clicked, this, [this] { BitBtnPrintClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_s.report.Clear();
}

bool TTlgStat::BitBtnOkClick()
{
    // The operator name is optional; without the callback an empty name goes into the request.
    TlgStatRequest request{m_begin->date(), m_end->date(), m_s.mainDatabase,
                           m_s.depart,      m_s.number,    m_s.operName ? m_s.operName() : QString()};
    QString error;
    const std::optional<QString> sheet = BuildTlgStatSheet(m_s.tlg, request, &error);
    // On failure the message joins the fixed error text and the builder's error on separate lines,
    // and the buffer and memo keep the previous sheet.
    if (!sheet) {
        Ui().messageBox(QStringLiteral("Ошибка!"), kTlgStatError + QLatin1Char('\n') + error, platform::MsgIcon::Error,
                        platform::MsgOk);
        return false;
    }
    // Clearing before appending replaces the stored sheet instead of adding to it.
    m_s.report.Clear();
    m_s.report.Append(*sheet);
    // Only the memo copy has CRLF turned into LF; the buffer keeps the sheet exactly as built.
    m_memo->setPlainText(QString(*sheet).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return true;
}

bool TTlgStat::BitBtnPrintClick()
{
    const ReportPrinterSettings printers = ReadReportPrinterSettings(m_s.settingsPath);
    // An unset printer-type callback counts as type 0, which sends the buffer raw. Any other type
    // prints the memo's text as pages, with index 0 when no index callback is set.
    if ((m_s.printerType ? m_s.printerType() : 0) == 0)
        return PrintReportRaw(Ui(), m_s.report.Text(), printers.raw);
    const int index = m_s.printerIndex ? m_s.printerIndex() : 0;
    return PrintReportPages(Ui(), m_memo->toPlainText(), index, printers.pdfFile);
}

} // namespace workstation
