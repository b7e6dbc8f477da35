#pragma once

#include "mysqlaccess/dataset/datasource.h"

#include <QString>

#include <functional>

namespace mysqlaccess {

// The link of a control bound to one field: it finds the field by name, tells the
// control when the value changed, and asks the control to write its pending change
// when the record is posted or the control is left.
class TFieldDataLink : public TDataLink {
public:
    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // Null while the dataset is closed or has no field of that name.
    TField* Field() const { return m_field; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    bool Modified() const { return m_modified; }
    // True while the dataset is in edit or insert mode and the link not read-only.
    bool Editing() const { return m_editing; }
    // The link, its field and the dataset all allow a change.
    bool CanModify() const;

    // Puts the dataset into edit mode when allowed; true when it is editing then.
    bool Edit();
    void SetModified() { m_modified = true; }
    // Drops the pending change: the control shows the field's value again.
    void Reset();
    // Writes a pending change through OnUpdateData.
    void UpdateRecord();

    std::function<void()> OnDataChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnEditingChange;
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void updateField();
    void updateEditing();

    QString m_fieldName;
    TField* m_field = nullptr;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_editing = false;
};

} // namespace mysqlaccess
