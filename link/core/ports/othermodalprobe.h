#pragma once

namespace vorlink {

// Whether the desktop's active window is a modal dialog of another program (the
// operator in the middle of a payment): the pop-ups that come unasked wait while
// it is. The default sees none.
class OtherModalProbe {
public:
    virtual ~OtherModalProbe() = default;
    virtual bool Active() const { return false; }
};

} // namespace vorlink
