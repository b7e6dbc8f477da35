#pragma once

namespace vorlink {

// What the exchange journal tells the view bound to it.
class JournalView {
public:
    virtual ~JournalView() = default;
    virtual void LinesAdded() = 0;
    virtual void RepaintLastLine() = 0;
    virtual void ScrollToEnd() = 0;
    virtual void Refresh() = 0;
};

} // namespace vorlink
