// A small import plug-in for the host's tests. Its name and description come from
// the build; its Import writes the two pointers it received to $ILTEST_OUT.
#include "mysqlaccess/plugin/importplugincontract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mysqlaccess::plugin {

#ifdef ILTEST_NAME
std::int32_t GetInfo(char* name, std::uint16_t nameLen, char* desc, std::uint16_t descLen)
{
    std::snprintf(name, nameLen, "%s", ILTEST_NAME);
    std::snprintf(desc, descLen, "%s", ILTEST_DESCRIPTION);
    return kEntryResult;
}
#endif

std::int32_t Import(void* parentWnd, TMySQLServer* server)
{
    if (const char* out = std::getenv("ILTEST_OUT")) {
        if (std::FILE* file = std::fopen(out, "w")) {
            std::fprintf(file, "%p %p %s", parentWnd, static_cast<void*>(server), ILTEST_FILE_TAG);
            std::fclose(file);
        }
    }
    return kEntryResult;
}

} // namespace mysqlaccess::plugin
