/*
 * Shows the other-shift dialog: a date, the list that OtherShiftQuery fills, and a check box
 * switching between the day's list and the list of all operators. Changing either refills or
 * clears the list, and each change of list position goes to the query, which writes the kept
 * choice at once. SelectOtherSmena runs the dialog modally and copies that choice out on OK.
 */
#include "workstation/core/shiftchoice/widgets/tfselectothersmena.h"

#include "platform/widgets/numericedits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace workstation {

TF_SelectOtherSmena::TF_SelectOtherSmena(platform::UiService& ui, DbConnection& connection, const WorkstationSettings& settings,
                                         int kind, bool autoSelect, OtherShiftChoice& stored, QWidget* owner)
    : QDialog(owner)
    , m_query(ui, connection, settings, kind, stored)
    , m_date(new platform::DateEdit(this))
    , m_list(new QComboBox(this))
    , m_auto(new QCheckBox(QStringLiteral("Автовыбор оператора"), this))
{
    setObjectName(QStringLiteral("F_SelectOtherSmena"));
    setWindowTitle(QStringLiteral("Выбор смены за другой день"));
    m_date->setObjectName(QStringLiteral("CB_oper_d"));
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_date->setCalendarPopup(true);
    m_date->setToolTip(QStringLiteral("Выберите дату"));
    // Starts without a day: the earliest date stands for none until one is picked.
    m_date->setMinimumDate(QDate(1900, 1, 1));
    m_date->setSpecialValueText(QStringLiteral(" "));
    // Signals are connected only below, so moving the date to its blank minimum here fills
    // nothing.
    m_date->setDate(m_date->minimumDate());
    m_list->setObjectName(QStringLiteral("CB_Smena"));
    m_auto->setObjectName(QStringLiteral("CB_AutoSelect"));
    m_auto->setChecked(autoSelect);
    auto* ok = new QPushButton(QStringLiteral("Выполнить"), this);
    auto* cancel = new QPushButton(QStringLiteral("Отменить"), this);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Дата"), m_date);
    form->addRow(QStringLiteral("Номер смены"), m_list);
    form->addRow(m_auto);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A new date refills the list only while automatic selection is on; the all-operators list
    // ignores the date.
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        if (m_auto->isChecked())
            FillShiftList();
    });
    connect(m_auto, &QCheckBox::toggled, this, [this](bool checked) {
        // Turning automatic selection on empties the list until a date is picked; turning it off
        // loads all operators at once.
        if (checked)
            m_list->clear();
        else
            FillShiftList();
    });
    // Both signals are needed: activated also fires when the current item is picked again, which
    // currentIndexChanged does not. Select ignores the -1 sent when the list is cleared.
    connect(m_list, &QComboBox::activated, this, [this](int index) { m_query.Select(index); });
    connect(m_list, &QComboBox::currentIndexChanged, this, [this](int index) { m_query.Select(index); });
}

void TF_SelectOtherSmena::FillShiftList()
{
    // With signals blocked, clear and addItems cannot call Select; Fill has already selected row
    // 0, which setCurrentIndex(0) then matches.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    const QStringList items = m_query.Fill(m_date->date(), m_auto->isChecked());
    m_list->addItems(items);
    if (!items.isEmpty())
        m_list->setCurrentIndex(0);
}

bool SelectOtherSmena(QWidget* owner, platform::UiService& ui, DbConnection& connection, const WorkstationSettings& settings,
                      int kind, bool autoSelect, OtherShiftChoice& stored, OtherShiftChoice& choice)
{
    TF_SelectOtherSmena dialog(ui, connection, settings, kind, autoSelect, stored, owner);
    // Select writes into stored while the dialog is open, so a cancelled dialog still leaves
    // stored changed; only choice is spared.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = stored;
    return true;
}

} // namespace workstation
