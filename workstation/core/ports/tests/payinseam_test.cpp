#include "workstation/core/ports/payinseam.h"

#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

TEST(PayInSeam, TheCheckRequestAndTheNullSeam)
{
    const QByteArray packet = CheckRequestPacket(0x01020304);
    // Blanks between the words are skipped by fromHex.
    const QByteArray expected
        = QByteArray::fromHex("01000000 02000000 cc000000 00000000 00000000 01000000 04030201") + QByteArray(28, '\0');
    EXPECT_EQ(expected, packet);
    EXPECT_EQ(56, packet.size());

    // Choosing another shift is not built yet.
    testsupport::ScriptedUi ui;
    PayInSeam null;
    EXPECT_FALSE(null.SelectOtherSmena(ui, true, false).has_value());
    ASSERT_EQ(1, ui.lines.size());
    EXPECT_TRUE(ui.lines[0].endsWith("Эта функция в данной версии программы не установлена"));
}

} // namespace
} // namespace workstation
