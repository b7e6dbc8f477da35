#pragma once

#include <QComboBox>

namespace mysqlaccess {

// A combo box of names from a database: the box and its list show each name on one
// line (a line break as \n), while currentText() and itemText() keep the real name
// for what the choice acts on. An editable box shows its text in its line edit,
// which draws a line break as a space and edits the real text.
class OneLineComboBox : public QComboBox {
public:
    explicit OneLineComboBox(QWidget* parent = nullptr);

    // What the closed box shows for its current item.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mysqlaccess
