// Compiled once per form by the tests of mysqlaccess/tests/CMakeLists.txt: the
// control must compile, each planted form must be refused by the compiler.
#include "mysqlaccess/sqlvalueliteral.h"

#include <QString>

namespace mysqlaccess {

QString plantedCondition(const QString& name, const SqlValueLiteral& value);

QString plantedCondition(const QString& name, const SqlValueLiteral& value)
{
    static_cast<void>(value); // each form fails for its own reason only
#if defined(PLANT_HEX_TEXT_AS_VALUE)
    // Hex made by hand, passed where a value goes.
    return equality(name, QStringLiteral("0x") + QString::fromLatin1(value.text().toUtf8().toHex()));
#elif defined(PLANT_LITERAL_MADE_OUTSIDE)
    // The type made outside the dataset's routine.
    return equality(name, SqlValueLiteral(QStringLiteral("0x41")));
#elif defined(PLANT_LITERAL_MADE_BRACED)
    return assignment(name, {QStringLiteral("0x41")});
#else
    // A literal as the routine gave it, copied and passed on.
    const SqlValueLiteral copy = value;
    return equality(name, copy) + assignment(name, value) + bytesEquality(name, value) + equalTo(name, value);
#endif
}

} // namespace mysqlaccess
