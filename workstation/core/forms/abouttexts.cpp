/*
 * Joins the program version and its date into two lines of text.
 */
#include "workstation/core/forms/abouttexts.h"

namespace workstation {

QString AboutVersionText()
{
    return kProgramVersion + QLatin1Char('\n') + kProgramDate;
}

} // namespace workstation
