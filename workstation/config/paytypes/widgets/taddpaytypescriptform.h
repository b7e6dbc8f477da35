#pragma once

#include "workstation/core/forms/widgets/tbaseform.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <functional>

class QComboBox;

namespace workstation {

class CachedTableModel;

// One field-script row of the payment-type editor: the field whose exit runs the
// script and the script. "Выполнить" leaves the row pending in the editor's rows;
// "Отменить" drops a new row or leaves a changed one as it was.
class TAddPaytypeScriptForm : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    // `scripts`: number and comment of every script; `beforePost` completes the row
    // (its payment-type code) before it is kept.
    TAddPaytypeScriptForm(FormServices& forms, QWidget* owner, bool add, CachedTableModel& rows, int row,
                          const QList<QPair<QString, QString>>& scripts, std::function<void(int row)> beforePost);

    QComboBox* FieldName() const { return m_fieldName; }
    QComboBox* Script() const { return m_script; }

    // Also the close box and Esc: a new row is dropped.
    void reject() override;

private:
    void OKBtnClick();
    void CancelBtnClick() { reject(); }

    CachedTableModel& m_rows;
    int m_row;
    bool m_add;
    std::function<void(int)> m_beforePost;
    QComboBox* m_fieldName;
    QComboBox* m_script;
};

} // namespace workstation
