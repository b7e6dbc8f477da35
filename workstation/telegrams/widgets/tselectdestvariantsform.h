#pragma once

#include <QDialog>

class QListWidget;

namespace workstation {

// "Выберите вариант": one line per matching address row.
class TSelectDestVariantsForm : public QDialog {
public:
    explicit TSelectDestVariantsForm(QWidget* parent = nullptr);

    // Fills the list and selects the first line.
    void SetLines(const QStringList& lines);
    // The chosen line's position after OK, else -1.
    int Choice() const;
    QListWidget* ListBox() const { return m_list; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidget* m_list;
};

} // namespace workstation
