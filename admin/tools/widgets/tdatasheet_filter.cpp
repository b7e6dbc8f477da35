// The data sheet's filter box: its conditions and sort items, the condition
// editor and the free expression.
#include "admin/grid/widgets/tdbnavigator.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/widgets/onelinecombobox.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarim {

// Builds the filter box's widgets and leaves it hidden until showFilterBox. The editor row below
// the tree feeds AddCondition with the chosen field, the template caption and the value, either
// from the add button or from Return in the value edit.
void TDataSheet::buildFilterBox()
{
    m_filterBox = new QWidget(this);
    m_filterBox->setObjectName(QStringLiteral("fbMain"));
    m_filterView = new QTreeWidget(m_filterBox);
    m_filterView->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Template"), QStringLiteral("Value")});
    m_filterView->setRootIsDecorated(false);
    mysqlaccess::showOnOneLine(m_filterView);
    m_filterView->installEventFilter(this);

    m_filterField = new mysqlaccess::OneLineComboBox(m_filterBox);
    m_filterField->setObjectName(QStringLiteral("cmbFilterField"));
    m_filterTemplate = new QComboBox(m_filterBox);
    m_filterTemplate->setObjectName(QStringLiteral("cmbFilterTemplate"));
    m_filterValue = new QLineEdit(m_filterBox);
    m_filterValue->setObjectName(QStringLiteral("edtFilterValue"));
    auto* add = new QPushButton(QStringLiteral("<Click here to add filter>"), m_filterBox);
    add->setObjectName(QStringLiteral("btnAddFilter"));
    // The template list depends on the field, so each change of field refills it.
    connect(m_filterField, &QComboBox::currentTextChanged, this, [this] { fillFilterTemplates(); });
    connect(m_filterTemplate, &QComboBox::currentTextChanged, this, [this](const QString& caption) {
        const FilterTemplate* t = m_core.FilterBox().FindTemplate(caption);
        // The value edit is enabled only when the chosen template's filter text holds the ":Value"
        // placeholder. A caption the core does not know gives a null template and also disables
        // it.
        m_filterValue->setEnabled(t && t->filter.contains(QStringLiteral(":Value")));
    });
    connect(add, &QPushButton::clicked, this, [this] { AddCondition(); });
    connect(m_filterValue, &QLineEdit::returnPressed, this, [this] { AddCondition(); });

    m_filterExpression = new QLineEdit(m_filterBox);
    m_filterExpression->setObjectName(QStringLiteral("edtFilterExpression"));
    m_filterExpression->setPlaceholderText(QStringLiteral("Additional filter expression"));
    // editingFinished fires on Return and on losing focus, so the expression reaches the core
    // either way.
    connect(m_filterExpression, &QLineEdit::editingFinished, this,
            [this] { m_core.ApplyFilterExpression(m_filterExpression->text()); });

    auto* editor = new QHBoxLayout;
    editor->addWidget(m_filterField, 1);
    editor->addWidget(m_filterTemplate, 1);
    editor->addWidget(m_filterValue, 2);
    editor->addWidget(add);
    auto* layout = new QVBoxLayout(m_filterBox);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_filterView, 1);
    layout->addLayout(editor);
    layout->addWidget(m_filterExpression);
    m_filterBox->hide();
}

void TDataSheet::fillFilterFields()
{
    QStringList names;
    if (DataSet() && DataSet()->Active())
        for (int i = 0; i < DataSet()->FieldCount(); ++i)
            names << DataSet()->Fields(i)->FieldName();
    QStringList shown;
    for (int i = 0; i < m_filterField->count(); ++i)
        shown << m_filterField->itemText(i);
    // An unchanged list, same names in the same order, is left alone, so the user's chosen field
    // and its templates stay as they are.
    if (shown == names)
        return;
    const QString current = m_filterField->currentText();
    m_filterField->clear();
    m_filterField->addItems(names);
    // A field the new dataset still has stays chosen. Otherwise the combo keeps whichever item
    // addItems made current.
    if (names.contains(current))
        m_filterField->setCurrentText(current);
    fillFilterTemplates();
}

// Keeps the chosen template caption when the new field offers it too. For example, a template
// offered for both an old and a new field stays selected after switching between them.
void TDataSheet::fillFilterTemplates()
{
    const QString current = m_filterTemplate->currentText();
    const QStringList captions = m_core.ConditionTemplates(m_filterField->currentText());
    m_filterTemplate->clear();
    m_filterTemplate->addItems(captions);
    if (captions.contains(current))
        m_filterTemplate->setCurrentText(current);
}

void TDataSheet::AddCondition()
{
    // The value is cleared only when the core accepts the condition, so a rejected entry stays to
    // be corrected. The view is refreshed either way.
    if (m_core.AddCondition(m_filterField->currentText(), m_filterTemplate->currentText(), m_filterValue->text()))
        m_filterValue->clear();
    refillFilterView();
    repaintGrid();
    updateStatus();
}

void TDataSheet::removeSelectedCondition()
{
    QTreeWidgetItem* item = m_filterView->currentItem();
    if (!item)
        return;
    // refillFilterView lists every condition first and then every sort item. With 2 conditions and
    // 1 sort item, rows 0 and 1 are conditions and row 2 is removed as the sort on the field named
    // in column 0.
    const int index = m_filterView->indexOfTopLevelItem(item);
    const int conditions = int(m_core.FilterBox().FilterItems().size());
    try {
        if (index < conditions)
            m_core.RemoveCondition(index);
        else
            m_core.SortRemoveOnColumn(item->text(0));
    } catch (const std::exception& e) {
        // A failure in the core is reported, and the view, grid and status are still refreshed
        // below.
        m_ui.messageBox(QStringLiteral("Error"), QString::fromStdString(e.what()), platform::MsgIcon::Error);
    }
    refillFilterView();
    repaintGrid();
    updateStatus();
}

void TDataSheet::refillFilterView()
{
    m_filterView->clear();
    for (const FilterItem& item : m_core.FilterBox().FilterItems())
        new QTreeWidgetItem(m_filterView,
                            {item.dataField, item.templateCaption, item.value.isValid() ? item.value.toString() : QString()});
    for (const SortItem& item : m_core.FilterBox().SortItems())
        new QTreeWidgetItem(
            m_filterView,
            {item.dataField, QStringLiteral("ORDER BY"), item.descending ? QStringLiteral("DESC") : QStringLiteral("ASC")});
    // The text is set only when it differs, so an expression the user is typing in step with the
    // core is not reset.
    if (m_filterExpression->text() != m_core.FilterBox().AdditionalFilter())
        m_filterExpression->setText(m_core.FilterBox().AdditionalFilter());
    // Run last so the field list follows the dataset that is current when the view is refilled.
    fillFilterFields();
}

bool TDataSheet::FilterBoxVisible() const
{
    return !m_filterBox->isHidden();
}

void TDataSheet::showFilterBox(bool show)
{
    // Showing the box also shows the status, SQL, record and navigator widgets. Hiding it leaves
    // them as they are.
    if (show) {
        m_status->show();
        m_sql->show();
        m_records->show();
        m_dbNav->show();
        refillFilterView();
    }
    m_filterBox->setVisible(show);
}

} // namespace quarim
