/*
 * Loads the built plug-in as a shared library, the way a host does. It checks that both entry
 * points resolve, and that GetInfo writes the expected name and description as terminated strings
 * that never run past the buffer sizes it is given.
 */
#include "mysqlaccess/plugin/importplugincontract.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>

namespace {

using namespace mysqlaccess::plugin;

struct Library {
    // ILQUENT_PATH comes from the build. RTLD_NOW resolves every symbol at load, so a missing one
    // makes dlopen fail here rather than at a later call.
    void* handle = dlopen(ILQUENT_PATH, RTLD_NOW | RTLD_LOCAL);
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
};

TEST(PluginEntry, LoadsAndExportsBothEntryPoints)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(lib.handle, kGetInfoSymbol), nullptr);
    EXPECT_NE(dlsym(lib.handle, kImportSymbol), nullptr);
}

TEST(PluginEntry, GetInfoWritesTerminatedTextsWithinTheBufferSizes)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto getInfo = reinterpret_cast<GetInfoFunction>(dlsym(lib.handle, kGetInfoSymbol));
    char name[kNameBufferSize], desc[kDescriptionBufferSize];
    std::memset(name, 'x', sizeof name);
    std::memset(desc, 'x', sizeof desc);
    EXPECT_EQ(getInfo(name, kNameBufferSize, desc, kDescriptionBufferSize), kEntryResult);
    EXPECT_STREQ(name, "ODBC");
    EXPECT_STREQ(desc, "Copy ODBC compliant database table's structure and data to MySQL");

    // With a size of 3, the name is cut to two characters plus the terminator, and the fourth
    // byte, prefilled with 'x', must stay untouched. A description size of 0 is passed as well.
    char small[4] = {'x', 'x', 'x', 'x'};
    getInfo(small, 3, desc, 0);
    EXPECT_STREQ(small, "OD");
    EXPECT_EQ(small[3], 'x');
}

} // namespace
