#include "workstation/core/forms/abouttexts.h"

namespace workstation {

namespace {

class NoVersionTrace final : public IVersionTrace {
public:
    void Trace(const QString&) override {}
};

NoVersionTrace g_noTrace;
IVersionTrace* g_trace = &g_noTrace;

} // namespace

QString AboutVersionText()
{
    return kProgramVersion + QLatin1Char('\n') + kProgramDate;
}

IVersionTrace& VersionTrace()
{
    return *g_trace;
}

void SetVersionTrace(IVersionTrace* trace)
{
    g_trace = trace ? trace : &g_noTrace;
}

} // namespace workstation
