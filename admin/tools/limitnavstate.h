#pragma once

#include <QString>

#include <array>
#include <bitset>
#include <functional>

namespace quarim {

enum TNavigateExBtn { nbFirstPage, nbPriorPage, nbPageNumber, nbPageSize, nbNextPage, nbFetchAll };
constexpr int kNavControlCount = 6;
using TButtonSet = std::bitset<kNavControlCount>;
using NavFlags = std::array<bool, kNavControlCount>;

// The page navigator's rules without its controls: the page number and size, the
// LIMIT text they make, the buttons' actions, the enabling and the events, which
// fire only while the navigator's data link is active.
class LimitNavState {
public:
    int PageNumber() const { return m_pageNumber; }
    void SetPageNumber(int value);
    int PageSize() const { return m_pageSize; }
    void SetPageSize(int value);

    // The data link's state and the linked dataset's record count.
    bool LinkActive() const { return m_linkActive; }
    void SetLinkActive(bool value) { m_linkActive = value; }
    void SetRecordCount(qint64 count) { m_recordCount = count; }

    QString GetLimitText() const;
    // What a navigator button does: the page moved or the size dropped, then OnClick.
    void Navigate(TNavigateExBtn button);
    // An edit's text on leaving it or on Enter; text that does not parse keeps the
    // value. A page number below 1 becomes 1; a negative page size does not parse.
    void EditDone(TNavigateExBtn slot, const QString& text);
    // Which controls are enabled, in slot order.
    NavFlags Enabling(bool navigatorEnabled) const;

    // Asked before the page size drops to 0 (every row at once); false keeps the page.
    std::function<bool()> AllowEveryRow;
    std::function<void(TNavigateExBtn)> BeforeAction;
    std::function<void(TNavigateExBtn)> OnClick;
    std::function<void(int)> OnPageNumberChange;
    std::function<void(int)> OnPageSizeChange;
    std::function<void(const QString&)> OnLimitChange;
    // The shown values changed: the edits take the new texts.
    std::function<void()> OnValuesShown;

private:
    void changed(const std::function<void(int)>& event, int value);

    int m_pageNumber = 0;
    int m_pageSize = 0;
    bool m_linkActive = false;
    qint64 m_recordCount = 0;
};

// Where the visible controls go in a panel of that width; hidden ones are parked
// just right of it.
struct NavLayout {
    int panelWidth = 0;
    std::array<int, kNavControlCount> left{};
    std::array<int, kNavControlCount> width{};
};
constexpr int kNavMinWidth = 20;
constexpr int kNavMinHeight = 16;
NavLayout layoutNavControls(int width, const TButtonSet& visible, bool alignNone);

// The next visible control left (direction -1) or right (+1), stopping at the ends.
int nextNavFocus(int current, const TButtonSet& visible, int direction);

} // namespace quarim
