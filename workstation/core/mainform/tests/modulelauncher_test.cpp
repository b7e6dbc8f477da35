/*
 * Checks, table by table, which module file names ModuleProgramName turns into a program name and
 * which it refuses with nullopt.
 */
#include "workstation/core/ports/modulelauncher.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

TEST(ModuleProgramName, BareNamesOnly)
{
    // Per these cases, one trailing ".exe" goes in any letter case, while a path, a blank or tab,
    // an empty name, dots alone or ".exe" alone are refused.
    const struct {
        const char* fileName;
        std::optional<QString> program;
    } cases[] = {
        {"vorlink_com", QString("vorlink_com")},
        {"cashmodule.exe", QString("cashmodule")},
        {"CashModule.EXE", QString("CashModule")},
        {"dbsync.exe.exe", QString("dbsync.exe")},
        {"my.module", QString("my.module")},
        {"", std::nullopt},
        {".exe", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"../bin/tool", std::nullopt},
        {"C:\\Program Files\\mod.exe", std::nullopt},
        {"/usr/bin/xterm", std::nullopt},
        {"mod -e rm", std::nullopt},
        {"mod\tx", std::nullopt},
        {" mod", std::nullopt},
        {"mod;rm", QString("mod;rm")}, // no shell: one strange file name, nothing more
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.program, ModuleProgramName(QString::fromUtf8(c.fileName))) << c.fileName;
}

} // namespace
