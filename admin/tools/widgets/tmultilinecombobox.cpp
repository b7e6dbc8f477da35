/*
 * A combo box whose list items take their heights from an owner callback and may be drawn by
 * another callback. A private delegate asks the box for each row's height and draws rows with the
 * selection colours already set. When the list opens, showPopup first runs OnDropDown, then
 * resizes the popup to ListHeight plus its frame.
 */
#include "admin/tools/widgets/tmultilinecombobox.h"

#include "admin/tools/dropdownheight.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

namespace quarim {

namespace {

constexpr int kDefaultWidth = 145;
constexpr int kDefaultHeight = 25;
constexpr int kTextIndent = 2;

class MeasuredDelegate final : public QStyledItemDelegate {
public:
    explicit MeasuredDelegate(TMultiLineComboBox& box)
        : QStyledItemDelegate(&box)
        , m_box(box)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row keeps the option's width; only its height comes from MeasureItem.
        return {option.rect.width(), m_box.MeasureItem(index.row())};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // Background and pen follow the selection state before OnDrawItem runs, so the callback
        // draws on the right colours; without it the text is drawn 2 pixels in from the left at
        // the top.
        painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        if (m_box.OnDrawItem)
            m_box.OnDrawItem(*painter, index.row(), option);
        else
            painter->drawText(option.rect.adjusted(kTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    }

private:
    TMultiLineComboBox& m_box;
};

} // namespace

TMultiLineComboBox::TMultiLineComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setMaxVisibleItems(8);
    // The delegate is parented to the box and is deleted with it.
    setItemDelegate(new MeasuredDelegate(*this));
    resize(kDefaultWidth, kDefaultHeight);
    setFocusPolicy(Qt::StrongFocus);
}

void TMultiLineComboBox::SetItemHeight(int value)
{
    // Zero or negative values are ignored, keeping the last valid height, 16 at first.
    if (value > 0)
        m_itemHeight = value;
}

int TMultiLineComboBox::MeasureItem(int index) const
{
    int height = m_itemHeight;
    // The callback starts from ItemHeight and may change it; without one every item is ItemHeight
    // high.
    if (OnMeasureItem)
        OnMeasureItem(index, height);
    return height;
}

int TMultiLineComboBox::ListHeight() const
{
    const QScreen* shown = screen();
    // Without a screen, 1 << 20 serves as a bound that never limits the list.
    const int screenHeight = shown ? shown->availableGeometry().height() : 1 << 20;
    std::function<int(int)> measure;
    // The measuring function stays empty without OnMeasureItem, so DropDownListHeight works from
    // the fixed item height alone.
    if (OnMeasureItem)
        measure = [this](int index) { return MeasureItem(index); };
    return DropDownListHeight(count(), maxVisibleItems(), m_itemHeight, measure, screenHeight);
}

void TMultiLineComboBox::showPopup()
{
    // Runs before the list opens, so the owner can still fill or change the items.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
    // The list shows whole multi-line entries: its height is theirs.
    if (QWidget* popup = view()->window(); popup && popup != window()) {
        const int frame = popup->height() - view()->viewport()->height();
        popup->resize(popup->width(), ListHeight() + std::max(frame, 0));
    }
}

} // namespace quarim
