#include "mysqlaccess/plugin/importplugincontract.h"

#include <algorithm>
#include <cstring>

namespace ilquent {
namespace {

// Writes at most size bytes: size - 1 characters and the terminating NUL.
void copyLimited(char* target, std::uint16_t size, const char* text)
{
    if (!target || size == 0)
        return;
    const std::size_t n = std::min<std::size_t>(std::strlen(text), size - 1);
    std::memcpy(target, text, n);
    target[n] = '\0';
}

} // namespace
} // namespace ilquent

namespace mysqlaccess::plugin {

std::int32_t GetInfo(char* name, std::uint16_t nameLen, char* desc, std::uint16_t descLen)
{
    ilquent::copyLimited(name, nameLen, "ODBC");
    ilquent::copyLimited(desc, descLen, "Copy ODBC compliant database table's structure and data to MySQL");
    return kEntryResult;
}

// The import wizard runs here once it is built; until then the call returns at once.
std::int32_t Import(void* /*parentWnd*/, TMySQLServer* /*server*/)
{
    return kEntryResult;
}

} // namespace mysqlaccess::plugin
