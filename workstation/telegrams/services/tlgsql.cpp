/*
 * Character checks applied to text before it is placed into SQL. One accepts a name of one to four
 * ASCII letters, digits or '_'. The other accepts a non-empty run of ASCII digits.
 */
#include "workstation/telegrams/services/tlgsql.h"

namespace workstation {

namespace {

constexpr int kMaxTwsNameLength = 4;

} // namespace

bool IsTwsName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxTwsNameLength)
        return false;
    for (const QChar c : name) {
        // UTF-16 code units are compared against ASCII ranges, so Cyrillic letters fail. For
        // example, "ab_1" passes, while "abcde" fails on length.
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

bool IsDigitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

} // namespace workstation
