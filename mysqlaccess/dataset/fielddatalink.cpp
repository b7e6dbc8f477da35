/*
 * Keeps a control's link to one named field in step with its dataset. updateField re-resolves the
 * field when activity or the layout changes, and updateEditing follows the edit and insert states.
 * m_modified marks a pending control edit, which UpdateData writes out through OnUpdateData.
 * Re-resolving the field, a record change or an editing change each drop that pending flag.
 */
#include "mysqlaccess/dataset/fielddatalink.h"

#include "mysqlaccess/dataset/dataset.h"

namespace mysqlaccess {

void TFieldDataLink::SetFieldName(const QString& name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    updateField();
}

void TFieldDataLink::SetReadOnly(bool value)
{
    if (value == m_readOnly)
        return;
    m_readOnly = value;
    updateEditing();
}

bool TFieldDataLink::CanModify() const
{
    TDataSet* dataSet = DataSet();
    return !m_readOnly && m_field && !m_field->ReadOnly() && dataSet && dataSet->CanModify();
}

bool TFieldDataLink::Edit()
{
    // Only browse state is moved into edit. In edit or insert state the call just re-checks
    // editing.
    if (CanModify() && DataSet()->State() == dsBrowse)
        DataSet()->Edit();
    updateEditing();
    return m_editing;
}

void TFieldDataLink::Reset()
{
    // Passing no field makes the control reload its value and clears m_modified.
    RecordChanged(nullptr);
}

void TFieldDataLink::UpdateRecord()
{
    UpdateData();
}

void TFieldDataLink::ActiveChanged()
{
    updateField();
    updateEditing();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::LayoutChanged()
{
    updateField();
}

void TFieldDataLink::RecordChanged(TField* field)
{
    // A change of another field is ignored; null means the whole record changed.
    if (field && field != m_field)
        return;
    if (OnDataChange)
        OnDataChange();
    m_modified = false;
}

void TFieldDataLink::EditingChanged()
{
    updateEditing();
}

void TFieldDataLink::UpdateData()
{
    // With nothing pending nothing is written, so a post leaves an untouched control's field
    // alone.
    if (!m_modified)
        return;
    if (m_field && OnUpdateData)
        OnUpdateData();
    m_modified = false;
}

void TFieldDataLink::updateField()
{
    TDataSet* dataSet = DataSet();
    // The field is looked up only while the link is active, so a closed dataset leaves m_field
    // null.
    TField* field = Active() && dataSet && !m_fieldName.isEmpty() ? dataSet->FindField(m_fieldName) : nullptr;
    m_field = field;
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::updateEditing()
{
    const TDataSetState state = DataSource() ? DataSource()->State() : dsInactive;
    // Editing depends on the link's own read-only flag, not on the field's.
    const bool editing = !m_readOnly && (state == dsEdit || state == dsInsert);
    if (editing == m_editing)
        return;
    m_editing = editing;
    m_modified = false;
    if (OnEditingChange)
        OnEditingChange();
}

} // namespace mysqlaccess
