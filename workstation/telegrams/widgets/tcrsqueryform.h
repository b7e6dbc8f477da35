#pragma once

#include "workstation/core/forms/widgets/tbaseform.h"
#include "workstation/telegrams/crsquery/tlgcrsquery.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace workstation {

// "Запрос КСС": a service request to the switching centre about one telegram. The
// dialog stays open after each request, for the next one.
class TCRSQueryForm : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    // `centreIndex` and `fromIndex` are the workplace's; `number` its workplace number.
    TCRSQueryForm(FormServices& forms, CRSQueryServices services, int centreIndex, const QString& fromIndex, QWidget* owner);

    QComboBox* CB_QueryType() const { return m_type; }
    QLineEdit* E_Index_Sector() const { return m_indexSector; }
    QLineEdit* E_Tlg_Number() const { return m_number; }
    QDateEdit* DT_Smena() const { return m_date; }

private:
    void E_Index_SectorExit();
    void E_Tlg_NumberExit();
    // The new row's id, 0 when nothing was stored.
    int BitBtn1Click();

    TlgCRSQuery m_query;
    int m_centreIndex;
    QComboBox* m_type = nullptr;
    QLineEdit* m_indexSector = nullptr;
    QLineEdit* m_number = nullptr;
    QDateEdit* m_date = nullptr;
};

} // namespace workstation
