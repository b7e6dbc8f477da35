#pragma once

#include "workstation/core/shiftchoice/othershiftquery.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;

namespace platform {
class UiService;
}

namespace workstation {

// "Выбор смены за другой день": a day, then one of its shifts (kind 0) or an
// operator. The choice goes to the program's kept values (`stored`).
class TF_SelectOtherSmena : public QDialog {
    Q_OBJECT
public:
    TF_SelectOtherSmena(platform::UiService& ui, DbConnection& connection, const WorkstationSettings& settings, int kind,
                        bool autoSelect, OtherShiftChoice& stored, QWidget* owner = nullptr);

    QDateEdit* DateField() const { return m_date; }
    QComboBox* ShiftList() const { return m_list; }
    QCheckBox* AutoSelect() const { return m_auto; }
    void FillShiftList();

private:
    OtherShiftQuery m_query;
    QDateEdit* m_date;
    QComboBox* m_list;
    QCheckBox* m_auto;
};

// The dialog for the call, over the program's kept values: true with the four
// values in `choice` on OK; on cancel false and `choice` untouched.
bool SelectOtherSmena(QWidget* owner, platform::UiService& ui, DbConnection& connection, const WorkstationSettings& settings,
                      int kind, bool autoSelect, OtherShiftChoice& stored, OtherShiftChoice& choice);

} // namespace workstation
