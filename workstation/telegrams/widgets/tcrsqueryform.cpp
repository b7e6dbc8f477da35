/*
 * Builds the «Запрос КСС» dialog, which sends a service request about one telegram to the
 * switching centre. The fields are a query type, a channel/sector, a telegram number and a date.
 * Each text field is normalized when editing finishes. Pressing «Выполнить» normalizes both fields
 * again with the other flag value and hands everything to the TlgCRSQuery member along with the
 * centre index. The dialog only closes through «Закрыть».
 */
#include "workstation/telegrams/widgets/tcrsqueryform.h"

#include "platform/widgets/numericedits.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

TCRSQueryForm::TCRSQueryForm(FormServices& forms, CRSQueryServices services, int centreIndex, const QString& fromIndex,
                             QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_query(services)
    , m_centreIndex(centreIndex)
{
    setObjectName(QStringLiteral("TCRSQueryForm"));
    setWindowTitle(QStringLiteral("Запрос КСС"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("CB_QueryType"));
    m_type->addItems(CRSQueryTypes());
    m_type->setCurrentText(kDefaultCRSQueryType);
    fields->addRow(QStringLiteral("Тип запроса"), m_type);
    m_indexSector = new QLineEdit(this);
    m_indexSector->setObjectName(QStringLiteral("E_Index_Sector"));
    fields->addRow(QStringLiteral("Канал/сектор"), m_indexSector);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("E_Tlg_Number"));
    fields->addRow(QStringLiteral("N Тлг"), m_number);
    m_date = new platform::DateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("DT_Smena"));
    // Only day and month are shown; the year comes from today's date when the dialog opens.
    m_date->setDisplayFormat(QStringLiteral("dd.MM"));
    fields->addRow(QStringLiteral("Дата"), m_date);
    layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("Выполнить"), this);
    run->setObjectName(QStringLiteral("BitBtn1"));
    run->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_indexSector, &QLineEdit::editingFinished, this, &TCRSQueryForm::E_Index_SectorExit);
    connect(m_number, &QLineEdit::editingFinished, this, &TCRSQueryForm::E_Tlg_NumberExit);
    // Running does not close the dialog, so another request can follow; the returned id is
    // discarded here.
    connect(run, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Prefilled from the workplace, e.g. fromIndex "X" and number 5 give "X/5" before
    // normalization.
    m_indexSector->setText(fromIndex + QLatin1Char('/') + QString::number(services.number));
    E_Index_SectorExit();
}

void TCRSQueryForm::E_Index_SectorExit()
{
    // Passes false; BitBtn1Click passes true just before sending.
    m_indexSector->setText(NormalizeIndexSector(m_indexSector->text(), false));
}

void TCRSQueryForm::E_Tlg_NumberExit()
{
    m_number->setText(NormalizeTlgNumber(m_number->text(), false));
}

int TCRSQueryForm::BitBtn1Click()
{
    // The fields are rewritten so the text shown is exactly what Execute receives.
    m_indexSector->setText(NormalizeIndexSector(m_indexSector->text(), true));
    m_number->setText(NormalizeTlgNumber(m_number->text(), true));
    return m_query.Execute(m_centreIndex, m_type->currentText(), m_indexSector->text(), m_number->text(), m_date->date());
}

} // namespace workstation
