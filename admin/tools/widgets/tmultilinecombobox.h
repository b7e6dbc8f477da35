#pragma once

#include <QComboBox>

#include <functional>

class QPainter;
class QStyleOptionViewItem;

namespace quarim {

// A combo box whose items may be several lines high: the owner measures and may
// draw each item, and the open list is as high as the items it shows.
class TMultiLineComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TMultiLineComboBox(QWidget* parent = nullptr);

    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int value);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int value) { setMaxVisibleItems(value); }

    // Starts from ItemHeight; the owner may change the height.
    std::function<void(int index, int& height)> OnMeasureItem;
    std::function<void(QPainter& painter, int index, const QStyleOptionViewItem& option)> OnDrawItem;
    std::function<void()> OnDropDown;

    int MeasureItem(int index) const;
    // The open list's height by the measured items.
    int ListHeight() const;
    void showPopup() override;

private:
    int m_itemHeight = 16;
};

} // namespace quarim
