#pragma once

#include "platform/clock.h"
#include "workstation/cash/report/report.h"

namespace workstation {

// The shift documents as fixed-width text in code page 1251, lines ended by
// CR LF, each made from the tree of its loader (reportloaders.h).

class CReportSaverToString_MC12 : public CReportSaverToString {
public:
    using CReportSaverToString::CReportSaverToString;
    void Save(CElement* tree) override;
};

class CReportSaverToString_MC12beznal : public CReportSaverToString {
public:
    using CReportSaverToString::CReportSaverToString;
    void Save(CElement* tree) override;
};

class CReportSaverToStringSvod : public CReportSaverToString {
public:
    using CReportSaverToString::CReportSaverToString;
    void Save(CElement* tree) override;
};

// Shows the moment it is made (platform clock), not the shift's.
class CReportSaverToString_KM6 : public CReportSaverToString {
public:
    // clock dates and times the document.
    explicit CReportSaverToString_KM6(const platform::Clock& clock, ILogger* logger = nullptr);
    void Save(CElement* tree) override;

private:
    const platform::Clock& m_clock;
};

} // namespace workstation
