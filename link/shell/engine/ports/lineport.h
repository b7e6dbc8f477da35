#pragma once

namespace vorlink {

// The line protocol towards the switching centre. The default sends nothing.
class LinePort {
public:
    virtual ~LinePort() = default;
    // A service signal to the centre (kSignalKsStop: "КС СТОП").
    virtual void SendServiceSignal(int signal) { (void)signal; }
};

} // namespace vorlink
