/*
 * Builds a small tool window with a bold caption, a status label, a progress bar on a fixed 0 to
 * 100 range and a Stop button, and keeps it in step with a running dump. ShowProgress is called
 * with the engine's status text and 64-bit counts. It writes only the label text, bar value and
 * cached counts that changed. Stop reaches the engine only through the Dump pointer, and does
 * nothing while that pointer is unset.
 */
#include "admin/shell/widgets/tfrmdumpprog.h"

#include "admin/shell/programcaption.h"
#include "mysqlaccess/dump/mysqldump.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quarim {

namespace {

// The bar's fixed range: a position is shown as hundredths of the maximum.
constexpr int kProgressRange = 100;

} // namespace

TfrmDumpProg::TfrmDumpProg(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("MySQL Dump Progress"));
    auto* caption = new QLabel(QStringLiteral("Status:"), this);
    caption->setObjectName(QStringLiteral("lblCaption"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    m_status = new QLabel(QStringLiteral("None"), this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_prog = new QProgressBar(this);
    m_prog->setObjectName(QStringLiteral("Prog"));
    m_prog->setRange(0, kProgressRange);
    m_prog->setValue(0);
    m_prog->setTextVisible(false);
    m_stop = new QPushButton(QStringLiteral("&Stop"), this);
    m_stop->setObjectName(QStringLiteral("cmdStop"));
    connect(m_stop, &QPushButton::clicked, this, &TfrmDumpProg::cmdStopClick);

    auto* status = new QHBoxLayout;
    status->addWidget(caption);
    status->addWidget(m_status, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_stop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(status);
    layout->addWidget(m_prog);
    layout->addLayout(buttons);
    resize(360, 110);
}

void TfrmDumpProg::ShowProgress(const QString& text, qint64 maximum, qint64 position)
{
    // A table's name with line breaks stays on the one row.
    if (const QString shown = OneRowName(text); m_status->text() != shown)
        m_status->setText(shown);
    // The text is compared before this check, so a new status with unchanged counts is still
    // shown.
    if (maximum == m_maximum && position == m_position)
        return;
    m_maximum = maximum;
    m_position = position;
    // 64-bit counts are scaled onto the bar's fixed range.
    const int value = maximum > 0 ? static_cast<int>(std::clamp<qint64>(position, 0, maximum) * kProgressRange / maximum) : 0;
    // Example: maximum 4000000000 and position 1000000000 give 1000000000*100/4000000000 = 25. A
    // position past the maximum clamps to 100, and a maximum of 0 or less shows 0.
    if (m_prog->value() != value)
        m_prog->setValue(value);
}

void TfrmDumpProg::cmdStopClick()
{
    // With no engine set a click does nothing; otherwise only the engine's Stop flag is raised.
    if (Dump)
        Dump->Stop = true;
}

} // namespace quarim
