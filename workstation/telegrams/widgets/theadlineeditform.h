#pragma once

#include <QDialog>

class QButtonGroup;
class QLineEdit;

namespace workstation {

// The headline stencils and how headlines are entered.
struct HeadlineEditValues {
    QString stencil;      // domestic
    QString mStencil;     // international
    int inputMode = 0;    // 0 "Автомат", 1 "Ручной ввод"
    int firstElement = 0; // 0 "Заголовок", 1 "Населенный пункт"
};

// "Правка шаблона заголовка": the stencils can be changed in admin mode only.
class THeadlineEditForm : public QDialog {
public:
    explicit THeadlineEditForm(QWidget* parent = nullptr);

    // Shows the values; on "Сохранить" takes them back (the stencils only in admin
    // mode) and returns true.
    bool Edit(HeadlineEditValues& values, bool adminMode);

private:
    QLineEdit* m_stencil;
    QLineEdit* m_mStencil;
    QButtonGroup* m_inputMode;
    QButtonGroup* m_firstElement;
};

} // namespace workstation
