/*
 * Builds a fixed-size dialog that asks for the cutoff date of an archive run: one date field with
 * a calendar popup, a button that accepts and one that rejects. The caller reads the chosen date
 * through Date once the dialog closes, and may preset it with SetDate.
 */
#include "workstation/maintenance/widgets/tfrmarchive.h"

#include "platform/widgets/numericedits.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

TfrmArchive::TfrmArchive(const QDate& today, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Сброс данных в архив"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Перенос данных в архив ранее даты"), this));
    m_date = new platform::DateEdit(today, this);
    m_date->setObjectName(QStringLiteral("deDateArch"));
    m_date->setCalendarPopup(true);
    row->addWidget(m_date);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* archive = new QPushButton(QStringLiteral("В архив"), this);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addStretch();
    buttons->addWidget(archive);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(archive, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // With a fixed size constraint the dialog keeps its layout's size hint, so the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QDate TfrmArchive::Date() const
{
    return m_date->date();
}

void TfrmArchive::SetDate(const QDate& date)
{
    m_date->setDate(date);
}

} // namespace workstation
