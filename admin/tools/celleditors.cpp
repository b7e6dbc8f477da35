/*
 * Picks the floating editor a grid cell gets and works out where it sits next to the cell. Builds
 * the check list of an ENUM or SET value. Writes an editor's result back into the field. Each
 * write first puts the field's dataset into edit state and leaves posting to the caller.
 */
#include "admin/tools/celleditors.h"

#include "mysqlaccess/dataset/dataset.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlfields.h"

namespace quarim {

using namespace mysqlaccess;

namespace {

void editing(TField* field)
{
    // A field with no dataset is written without any change of state.
    TDataSet* dataSet = field->DataSet();
    if (dataSet && dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
}

} // namespace

CellEditor CellEditorFor(TField* field)
{
    if (!field || field->FieldKind() != fkData || field->ReadOnly())
        return CellEditor::None;
    switch (field->DataType()) {
    case ftString: {
        auto* stringField = dynamic_cast<TMySQLStringField*>(field);
        // A string field of another class, or one with no members, gets the memo.
        return stringField && !stringField->StringValues().isEmpty() ? CellEditor::CheckList : CellEditor::Memo;
    }
    case ftDate:
        return CellEditor::Date;
    case ftDateTime:
        return CellEditor::DateTime;
    case ftTime:
        return CellEditor::Time;
    case ftBlob:
    case ftMemo:
        return CellEditor::Blob;
    default:
        return CellEditor::None;
    }
}

std::optional<EditorBox> CellEditorBox(const QRect& cell, const QSize& grid, bool stringField)
{
    if (cell.top() == 0 && cell.left() == 0)
        return std::nullopt;
    // The cell's bottom is the first line below it, as the grid counts its rectangles.
    const int cellBottom = cell.top() + cell.height();
    EditorBox box;
    box.top = cellBottom + 1;
    box.bottom = cellBottom + 1 + (stringField ? kStringEditorHeight : kOtherEditorHeight);
    box.left = cell.left();
    box.right = box.left + kEditorWidth;
    if (grid.height() - kEditorEdgeGap < box.bottom) {
        box.bottom = cell.top();
        box.top = cell.top() - kOtherEditorHeight;
    }
    if (grid.width() - kEditorEdgeGap < box.right) {
        box.right = grid.width() - kEditorEdgeGap;
        box.left = grid.width() - kEditorEdgeGap - kEditorWidth;
    }
    return box;
}

CheckListState CheckListFor(TField* field)
{
    CheckListState state;
    auto* stringField = dynamic_cast<TMySQLStringField*>(field);
    if (!stringField)
        return state;
    state.items = stringField->StringValues();
    state.radio = stringField->StringType() != stSet;
    auto* dataSet = dynamic_cast<TMySQLDatasetBase*>(field->DataSet());
    bool oneChecked = false;
    for (const QString& item : state.items) {
        // A dataset that is not a TMySQLDatasetBase leaves every item unchecked.
        bool on = dataSet && dataSet->FieldTextContains(field, item);
        // Radio items: the first match wins.
        if (state.radio && oneChecked)
            on = false;
        oneChecked = oneChecked || on;
        state.checked.push_back(on);
    }
    return state;
}

QString CheckedText(const QStringList& items, const std::vector<bool>& checked)
{
    QStringList on;
    // The loop stops at the shorter of the two lists.
    for (qsizetype i = 0; i < items.size() && size_t(i) < checked.size(); ++i)
        if (checked[size_t(i)])
            on << items[i];
    return on.join(u',');
}

void WriteEditorText(TField* field, const QString& text)
{
    if (!field)
        return;
    editing(field);
    field->SetAsString(text);
}

void WritePickedDate(TField* field, const QDate& picked)
{
    if (!field || !picked.isValid())
        return;
    const QString date = picked.toString(QStringLiteral("yyyy-MM-dd"));
    // The time part stays as it was, to the last fraction of a second.
    const QString time = field->DataType() == ftDateTime && !field->IsNull() ? field->AsString().mid(10) : QString();
    editing(field);
    if (field->DataType() == ftDateTime)
        field->SetAsString(date + (time.isEmpty() ? QStringLiteral(" 00:00:00") : time));
    else
        field->SetAsString(date);
}

} // namespace quarim
