/*
 * Implements the busy cursor with Qt's stacked application override cursor: begin pushes the wait
 * cursor and end pops it, so calls must come in pairs.
 */
#include "mysqlaccess/widgets/waitcursor.h"

#include <QApplication>
#include <QCursor>

namespace mysqlaccess {
namespace {

class WaitCursor final : public BusyCursor {
public:
    void begin() override { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    void end() override { QApplication::restoreOverrideCursor(); }
};

} // namespace

std::shared_ptr<BusyCursor> makeWaitCursor()
{
    return std::make_shared<WaitCursor>();
}

} // namespace mysqlaccess
