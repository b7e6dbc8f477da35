/*
 * A dialog that shows lines in a list for the operator to pick one. "Выбрать", a double click, or
 * Return or Enter reaching the dialog accepts it; Choice then gives the current row, and -1 when
 * the dialog was not accepted.
 */
#include "workstation/telegrams/widgets/tselectdestvariantsform.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

namespace {

// The dialog's starting size in pixels, width by height.
constexpr int kClientWidth = 451;
constexpr int kClientHeight = 161;

} // namespace

TSelectDestVariantsForm::TSelectDestVariantsForm(QWidget* parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("TSelectDestVariantsForm"));
    setWindowTitle(QStringLiteral("Выберите вариант"));
    resize(kClientWidth, kClientHeight);
    auto* layout = new QVBoxLayout(this);
    m_list->setObjectName(QStringLiteral("ListBox"));
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* choose = new QPushButton(QStringLiteral("Выбрать"), this);
    auto* cancel = new QPushButton(QStringLiteral("Отменить"), this);
    // "Выбрать" is the default button, so Enter taken by the dialog's default handling accepts the
    // dialog too.
    choose->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(choose);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TSelectDestVariantsForm::SetLines(const QStringList& lines)
{
    m_list->clear();
    m_list->addItems(lines);
    // The first line is selected, so accepting at once gives 0; an empty list leaves the current
    // row at -1.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

int TSelectDestVariantsForm::Choice() const
{
    // An accepted dialog with an empty list also gives -1, since the current row is then -1.
    return result() == QDialog::Accepted ? m_list->currentRow() : -1;
}

void TSelectDestVariantsForm::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter reaching the dialog accept it with whatever row is current.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace workstation
