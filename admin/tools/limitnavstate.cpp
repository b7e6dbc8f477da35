/*
 * Holds the page number and page size of a LIMIT-paged navigator and turns button presses and
 * edits into changes of them. Each real change goes through changed(). changed() always has the
 * shown values refreshed, but fires the per-value event and OnLimitChange with the new LIMIT text
 * only while the link is active. The file also lays out the visible controls across a panel and
 * moves focus between them.
 */
#include "admin/tools/limitnavstate.h"

#include <algorithm>

namespace quarim {

void LimitNavState::changed(const std::function<void(int)>& event, int value)
{
    if (OnValuesShown)
        OnValuesShown();
    if (!m_linkActive)
        return;
    if (event)
        event(value);
    if (OnLimitChange)
        OnLimitChange(GetLimitText());
}

void LimitNavState::SetPageNumber(int value)
{
    if (value == m_pageNumber)
        return;
    m_pageNumber = value;
    changed(OnPageNumberChange, value);
}

void LimitNavState::SetPageSize(int value)
{
    if (value == m_pageSize)
        return;
    // AllowEveryRow may refuse a switch to every row (size 0). The values are then shown again so
    // the edit returns to the old size.
    if (value == 0 && m_linkActive && AllowEveryRow && !AllowEveryRow()) {
        if (OnValuesShown)
            OnValuesShown();
        return;
    }
    m_pageSize = value;
    changed(OnPageSizeChange, value);
}

QString LimitNavState::GetLimitText() const
{
    if (m_pageSize == 0)
        return {};
    // Far pages of a big table pass the 32-bit range.
    if (m_pageNumber != 0)
        return QStringLiteral("LIMIT %1,%2").arg(qint64(m_pageSize) * (qint64(m_pageNumber) - 1)).arg(m_pageSize);
    return QStringLiteral("LIMIT %1").arg(m_pageSize);
}

void LimitNavState::Navigate(TNavigateExBtn button)
{
    if (m_linkActive) {
        if (BeforeAction)
            BeforeAction(button);
        switch (button) {
        case nbFirstPage:
            SetPageNumber(1);
            break;
        case nbPriorPage:
            if (m_pageNumber > 1)
                SetPageNumber(m_pageNumber - 1);
            break;
        case nbNextPage:
            SetPageNumber(m_pageNumber + 1);
            break;
        case nbFetchAll:
            SetPageSize(0);
            break;
        default:
            break;
        }
    }
    // OnClick is raised even while the link is inactive.
    if (OnClick)
        OnClick(button);
}

void LimitNavState::EditDone(TNavigateExBtn slot, const QString& text)
{
    bool ok = false;
    int value = text.trimmed().toInt(&ok);
    if (slot == nbPageNumber) {
        if (!ok)
            value = m_pageNumber;
        // A text that is not a number keeps the current page, and any value is raised to at least
        // 1.
        SetPageNumber(std::max(value, 1));
    } else if (slot == nbPageSize) {
        // A text that is not a number, or a negative one, keeps the current size; 0 is accepted
        // and means every row.
        if (!ok || value < 0)
            value = m_pageSize;
        SetPageSize(value);
    }
    // The edit shows the value it stands for, also when nothing changed.
    if (OnValuesShown)
        OnValuesShown();
}

NavFlags LimitNavState::Enabling(bool navigatorEnabled) const
{
    const bool a = navigatorEnabled && m_linkActive;
    NavFlags on{};
    on[nbFirstPage] = on[nbPriorPage] = a && m_pageNumber > 1 && m_pageSize > 0;
    on[nbPageNumber] = on[nbPageSize] = a;
    on[nbNextPage] = a && m_recordCount > 0 && m_pageSize > 0;
    on[nbFetchAll] = a && m_pageSize > 0;
    return on;
}

NavLayout layoutNavControls(int width, const TButtonSet& visible, bool alignNone)
{
    // With no visible control the count is taken as one, which keeps the divisions below from
    // dividing by zero.
    const int count = std::max(int(visible.count()), 1);
    width = std::max(width, count * kNavMinWidth);
    // Rounding down to a multiple of count leaves no remainder, so every control gets the same
    // width.
    if (alignNone)
        width -= width % count;
    NavLayout out;
    const int controlWidth = width / count;
    if (alignNone)
        width = count * controlWidth;
    out.panelWidth = width;
    const int remainder = width - count * controlWidth;
    // The remainder is spread as single extra pixels. With width 103 and four visible controls:
    // controlWidth is 25, remainder 3, and counter starts at 2. The counter steps through -1, 0,
    // -3 and -2, wrapping three times, giving widths 26, 25, 26 and 26.
    int counter = count / 2;
    int x = 0;
    for (int slot = 0; slot < kNavControlCount; ++slot) {
        if (!visible.test(size_t(slot))) {
            // A hidden control is placed just past the panel's right edge.
            out.left[size_t(slot)] = width + 1;
            out.width[size_t(slot)] = controlWidth;
            continue;
        }
        int extra = 0;
        if (remainder != 0) {
            counter -= remainder;
            if (counter < 0) {
                counter += count;
                extra = 1;
            }
        }
        out.left[size_t(slot)] = x;
        out.width[size_t(slot)] = controlWidth + extra;
        x += controlWidth + extra;
    }
    return out;
}

int nextNavFocus(int current, const TButtonSet& visible, int direction)
{
    // Scans from the next slot in the given direction; when no visible slot lies that way, focus
    // stays on current.
    for (int slot = current + direction; slot >= 0 && slot < kNavControlCount; slot += direction)
        if (visible.test(size_t(slot)))
            return slot;
    return current;
}

} // namespace quarim
