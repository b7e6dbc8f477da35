#pragma once

#include <QString>

namespace workstation {

// What the workplace dialog asks of the cash subsystem when the operator changes.
// The null object is a workstation without cash: no shift open, the record read,
// nothing opened or traced.
class WorkplaceCashPort {
public:
    virtual ~WorkplaceCashPort() = default;
    // -1 when the query failed, 0 without an open shift of the identified register
    // at the workplace, 1 with one.
    virtual int CheckOpenSmenaAt(int depart, int number)
    {
        (void)depart;
        (void)number;
        return 0;
    }
    virtual bool ReadOperInfo() { return true; }
    // "Открыть смену" of the menu "Касса".
    virtual void OpenShift() {}
    virtual void Trace(const QString& text) { (void)text; }
};

} // namespace workstation
