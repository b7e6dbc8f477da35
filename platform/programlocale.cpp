#include "platform/programlocale.h"

#include <clocale>

namespace platform {

QLocale programLocale()
{
    QLocale locale(QLocale::Russian, QLocale::Russia);
    // Counts shown through the locale read "12345", not "12 345".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

void useProgramLocale()
{
    QLocale::setDefault(programLocale());
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace platform
