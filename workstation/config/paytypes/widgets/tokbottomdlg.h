#pragma once

#include "workstation/core/forms/widgets/tbaseform.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;

namespace workstation {

class DbQuery;
class WorkJournal;

// The nominal dialog: adds a nominal to the payment type shown in the editor, or
// changes the editor's current nominal. The statement runs on the editor's
// nominals query, whose current row names the nominal being changed.
class TOKBottomDlg : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };

    TOKBottomDlg(FormServices& forms, QWidget* owner, DbQuery& nominals, WorkJournal& journal,
                 std::function<QString()> editorCode);

    void SetMode(Mode mode) { m_mode = mode; }
    Mode GetMode() const { return m_mode; }

    QLineEdit* Description() const { return m_description; }
    QLineEdit* Nominal() const { return m_nominal; }
    QCheckBox* AttrIsNumber() const { return m_attrIsNumber; }
    QCheckBox* UseMin() const { return m_useMin; }
    QCheckBox* UseMax() const { return m_useMax; }
    QLineEdit* MinValue() const { return m_minValue; }
    QLineEdit* MaxValue() const { return m_maxValue; }

    // An unchecked bound loses its value; each value is editable only while checked.
    void CB_use_min_attr_valueClick();

private:
    // Writes the nominal; on any failure the dialog stays open. A nominal or a bound
    // that is refused writes nothing and says why.
    void OKBtnClick();

    DbQuery& m_nominals;
    WorkJournal& m_journal;
    std::function<QString()> m_editorCode;
    Mode m_mode = Mode::Add;
    QLineEdit* m_description;
    QLineEdit* m_nominal;
    QCheckBox* m_attrIsNumber;
    QCheckBox* m_useMin;
    QCheckBox* m_useMax;
    QLineEdit* m_minValue;
    QLineEdit* m_maxValue;
};

} // namespace workstation
