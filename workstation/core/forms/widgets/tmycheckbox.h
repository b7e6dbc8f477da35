#pragma once

#include <QCheckBox>

namespace workstation {

// A check box in a chain of boxes: it knows the chain's first box, the previous
// and the next one, so a window can walk all of its boxes from the first.
class TmyCheckBox : public QCheckBox {
    Q_OBJECT
public:
    // Joins the chain behind `previous` (nullptr: the box starts a chain).
    TmyCheckBox(QWidget* parent, TmyCheckBox* previous);
    ~TmyCheckBox() override;

    TmyCheckBox* First() const { return m_first; }
    TmyCheckBox* Previous() const { return m_previous; }
    TmyCheckBox* Next() const { return m_next; }

private:
    TmyCheckBox* m_first;
    TmyCheckBox* m_previous;
    TmyCheckBox* m_next = nullptr;
};

// Deletes every box of the chain that starts at `first` and empties `first`.
void FreeCheckBoxChain(TmyCheckBox*& first);

} // namespace workstation
