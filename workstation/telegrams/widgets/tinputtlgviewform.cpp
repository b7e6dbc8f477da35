/*
 * Shows one stored telegram text in a monospace memo that does not wrap, and prints what the memo
 * holds. The constructor builds the widgets, restores the "show registers" box from the settings
 * file, connects its toggling to FillText so each change rebuilds the memo from the stored text,
 * and fills the memo once. FillText turns CRLF into LF for the memo, and B_PrintTlgClick turns LF
 * back into CRLF for the printer. done saves the box's state on whichever button closes the
 * window.
 */
#include "workstation/telegrams/widgets/tinputtlgviewform.h"

#include "workstation/core/settings/extinifile.h"
#include "workstation/telegrams/print/tlgprint.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

namespace {
const QString kViewSection = QStringLiteral("TInputTlgViewForm");
const QString kShowRegisters = QStringLiteral("show_registr");
const QString kMemoFont = QStringLiteral("Lucida Console");
} // namespace

TInputTlgViewForm::TInputTlgViewForm(FormServices& forms, const QString& storedText, Printer print, QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_text(storedText)
    , m_printer(std::move(print))
{
    setObjectName(QStringLiteral("TInputTlgViewForm"));
    setWindowTitle(QStringLiteral("Просмотр телеграммы"));
    auto* layout = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    // Without the Lucida Console family the system's fixed-width font is used, so the telegram's
    // columns still line up.
    QFont font = QFontDatabase::hasFamily(kMemoFont) ? QFont(kMemoFont) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_memo->setFont(font);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_memo, 1);
    auto* bottom = new QHBoxLayout;
    m_showRegisters = new QCheckBox(QStringLiteral("Показывать регистры"), this);
    m_showRegisters->setObjectName(QStringLiteral("CB_show_registr"));
    m_print = new QPushButton(QStringLiteral("Печать"), this);
    m_print->setObjectName(QStringLiteral("B_PrintTlg"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("B_Close"));
    bottom->addWidget(m_showRegisters);
    bottom->addStretch(1);
    bottom->addWidget(m_print);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(640, 480);
    // The box is restored only when a settings file exists; otherwise it starts unchecked.
    if (TExtIniFile* file = SettingsFile())
        m_showRegisters->setChecked(file->ReadBool(kViewSection, kShowRegisters, false));
    // Connected after the restore, so restoring the box does not fill the memo a second time; the
    // FillText call below fills it either way.
    connect(m_showRegisters, &QCheckBox::toggled, this, &TInputTlgViewForm::FillText);
    connect(m_print, &QPushButton::clicked, this, &TInputTlgViewForm::B_PrintTlgClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    FillText();
}

void TInputTlgViewForm::FillText()
{
    QString text = TlgViewText(m_text, m_showRegisters->isChecked());
    // The memo keeps one LF per line break; B_PrintTlgClick turns each LF back into CRLF, so
    // "A\r\nB" is shown as two lines and printed as "A\r\nB" again.
    m_memo->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TInputTlgViewForm::B_PrintTlgClick()
{
    // What the operator sees, edits included, with the lines as the printer takes them.
    QString text = m_memo->toPlainText();
    // Without a printer the click does nothing, and the printer's bool result is not used here.
    if (m_printer)
        m_printer(text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void TInputTlgViewForm::done(int result)
{
    // QDialog routes accept, reject and the Close button through done, so the box's state is
    // written on every close; TellFailure is handed the form's Ui() for a failed write.
    if (TExtIniFile* file = SettingsFile()) {
        SettingsWrites writes(*file);
        writes.Bool(kViewSection, kShowRegisters, m_showRegisters->isChecked());
        writes.TellFailure(Ui());
    }
    QDialog::done(result);
}

} // namespace workstation
