#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>

namespace {

using GetInfoFn = std::int32_t (*)(char*, std::uint16_t, char*, std::uint16_t);
using ImportFn = std::int32_t (*)(void*, void*);

struct Library {
    void* handle = dlopen(ILQUENT_PATH, RTLD_NOW | RTLD_LOCAL);
    ~Library() { if (handle) dlclose(handle); }
};

TEST(PluginEntry, LoadsAndExportsBothEntryPoints)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(lib.handle, "GetInfo"), nullptr);
    EXPECT_NE(dlsym(lib.handle, "Import"), nullptr);
}

TEST(PluginEntry, GetInfoWritesTerminatedTextsWithinTheBufferSizes)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto getInfo = reinterpret_cast<GetInfoFn>(dlsym(lib.handle, "GetInfo"));
    char name[50], desc[100];
    std::memset(name, 'x', sizeof name);
    std::memset(desc, 'x', sizeof desc);
    EXPECT_EQ(getInfo(name, 50, desc, 100), -1);
    EXPECT_STREQ(name, "ODBC");
    EXPECT_STREQ(desc, "Copy ODBC compliant database table's structure and data to MySQL");

    char small[4] = {'x', 'x', 'x', 'x'};
    getInfo(small, 3, desc, 0);
    EXPECT_STREQ(small, "OD");
    EXPECT_EQ(small[3], 'x');
}

} // namespace
