/*
 * A dialog for the headline stencils, domestic and international, and for two two-way choices: how
 * the headline is entered and which element comes first when typing a telegram. Edit fills the
 * widgets from the caller's values, runs the dialog modally and writes back only when it is
 * accepted.
 */
#include "workstation/telegrams/widgets/theadlineeditform.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace workstation {

namespace {

// Shown only until Edit replaces it with the caller's stencil.
const QString kDesignStencil = QStringLiteral("%from_town %cash_number %words %day/%month %hours%minutes");

// A choice outside the two items counts as the first.
int twoWayChoice(int value)
{
    // E.g. checkedId gives -1 when nothing is checked; that becomes 0, as would 5.
    return value == 1 ? 1 : 0;
}

QButtonGroup* radioGroup(QWidget* owner, QVBoxLayout* layout, const QString& title, const QStringList& items)
{
    auto* box = new QGroupBox(title, owner);
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        // Each button's id is its index, so ids 0 and 1 line up with the values twoWayChoice
        // keeps.
        group->addButton(button, i);
        boxLayout->addWidget(button);
    }
    layout->addWidget(box);
    return group;
}

QLineEdit* stencilBox(QWidget* owner, QVBoxLayout* layout, const QString& title, const QString& objectName)
{
    auto* box = new QGroupBox(title, owner);
    auto* boxLayout = new QVBoxLayout(box);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(objectName);
    boxLayout->addWidget(edit);
    layout->addWidget(box);
    return edit;
}

} // namespace

THeadlineEditForm::THeadlineEditForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("THeadlineEditForm"));
    setWindowTitle(QStringLiteral("Правка шаблона заголовка"));
    auto* layout = new QVBoxLayout(this);
    m_stencil = stencilBox(this, layout, QStringLiteral("Россия, СНГ"), QStringLiteral("HedlinePrefixStencil"));
    m_stencil->setText(kDesignStencil);
    m_mStencil = stencilBox(this, layout, QStringLiteral("Международные ТЛГ"), QStringLiteral("E_mtgStencil"));
    m_inputMode = radioGroup(this, layout, QStringLiteral("Режим ввода заголовка"),
                             {QStringLiteral("Автомат"), QStringLiteral("Ручной ввод")});
    m_firstElement = radioGroup(this, layout, QStringLiteral("Первый элемент при вводе телеграммы"),
                                {QStringLiteral("Заголовок"), QStringLiteral("Населенный пункт")});
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool THeadlineEditForm::Edit(HeadlineEditValues& values, bool adminMode)
{
    // Outside administrator mode the stencils are read-only and are not copied back, while the two
    // choices are written back in either mode. On cancel, values stays untouched and false is
    // returned.
    m_stencil->setReadOnly(!adminMode);
    m_mStencil->setReadOnly(!adminMode);
    m_stencil->setText(values.stencil);
    m_mStencil->setText(values.mStencil);
    m_inputMode->button(twoWayChoice(values.inputMode))->setChecked(true);
    m_firstElement->button(twoWayChoice(values.firstElement))->setChecked(true);
    if (exec() != QDialog::Accepted)
        return false;
    if (adminMode) {
        values.stencil = m_stencil->text();
        values.mStencil = m_mStencil->text();
    }
    values.inputMode = twoWayChoice(m_inputMode->checkedId());
    values.firstElement = twoWayChoice(m_firstElement->checkedId());
    return true;
}

} // namespace workstation
