#include "testsupport/hardnames.h"

namespace testsupport {

const QStringList& hardNames()
{
    // A function-local static, built on the first call and returned by reference to every later
    // caller.
    static const QStringList names{
        QStringLiteral("1e5"), QStringLiteral("2x"),         QStringLiteral("order"), QStringLiteral("a`b"),
        QStringLiteral("a b"), QString::fromUtf8("Клиенты"), QStringLiteral("a\nb"),
    };
    return names;
}

} // namespace testsupport
