/*
 * Passes the name straight to the access library's one-row display.
 */
#include "admin/shell/programcaption.h"

#include "mysqlaccess/utils/backslashtext.h"

namespace quarim {

QString OneRowName(const QString& name)
{
    return mysqlaccess::OneRowShown(name);
}

} // namespace quarim
