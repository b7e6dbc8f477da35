/*
 * Checks the module control form: one check box per module row, laid out down a group, and the
 * Start, Stop, Minimise and Restore buttons acting only on checked modules. The fixture joins a
 * recording module sender and a recording main window through a ModuleControl. Starting goes
 * through the window's StartModule. Stop, Minimise and Restore go out as packets, which are
 * compared as hex strings.
 */
#include "workstation/core/modulescripts/widgets/tctrlmodulesfrm.h"

#include "common/hubframe/modulepacket.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"

#include "testsupport/typing.h"

#include <QGroupBox>

#include <gtest/gtest.h>

#include <set>

using namespace workstation;

namespace {

// Unlike the shared fake, no module is connected until a test fills connected.
struct FakeModules : ModuleSender {
    std::set<int> connected;
    std::vector<common::ModulePacket> sent;
    bool SendPacket(const common::ModulePacket& packet) override
    {
        sent.push_back(packet);
        return true;
    }
    bool IsModuleConnected(int id) const override { return connected.count(id) != 0; }
};

// Records each started module as "id:file"; the other calls do nothing.
struct FakeWindow : MainWindowService {
    QStringList started;
    void SetStatusText(int, const QString&) override {}
    void BlockUserInput() override {}
    void UnblockUserInput() override {}
    void EnableCashMenus() override {}
    // A fixed handle, so the packets that carry it have fixed bytes.
    std::int32_t ModulePanelHandle() override { return 0x01020304; }
    void StartModule(int id, const QString& fileName) override { started << QString::number(id) + ":" + fileName; }
};

QByteArray hex(const common::ModulePacket& packet)
{
    // Lowercase hex of the packet's exact length, so a packet that is too long or too short fails
    // the comparison.
    return QByteArray(reinterpret_cast<const char*>(packet.data()), packet.length()).toHex();
}

class CtrlModulesTest : public ::testing::Test {
protected:
    FakeModules modules;
    FakeWindow window;
    // Declared after modules and window, so both exist when control is built from them.
    ModuleControl control{modules, window};
    // Three modules: 2 has a program, 3 has none, and 5 has a program.
    const std::vector<ControlledModule> rows{{2, QStringLiteral("Касса"), QStringLiteral("ombrin")},
                                             {3, QStringLiteral("Интернет"), QString()},
                                             {5, QStringLiteral("Абоненты"), QStringLiteral("subscribermodule.exe")}};
};

TEST_F(CtrlModulesTest, OneBoxPerModuleLaidOutDownTheGroup)
{
    TCtrlModulesFrm form(nullptr, rows, control);
    std::vector<TmyCheckBox*> boxes;
    // The boxes form a chain through FirstBox and Next, which ends in null.
    for (TmyCheckBox* box = form.FirstBox(); box; box = box->Next())
        boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 3U);
    EXPECT_EQ(boxes[2]->text(), QStringLiteral("Абоненты"));
    const int height = boxes[0]->height();
    for (size_t i = 0; i < boxes.size(); ++i) {
        // With a box height h, box i sits at y = 10 + (i + 1) * h, so the first box is one row
        // below the group's top margin.
        EXPECT_EQ(boxes[i]->geometry(), QRect(10, 10 + int(i + 1) * height, 180, height));
        EXPECT_EQ(boxes[i]->First(), boxes[0]);
    }
    // For three boxes the group is 10 + 4h + 15 high: the top margin, one spare row, the three
    // boxes and a bottom margin.
    EXPECT_EQ(form.Modules()->height(), 10 + 4 * height + 15);

    TCtrlModulesFrm empty(nullptr, {}, control);
    EXPECT_EQ(empty.FirstBox(), nullptr);
}

TEST_F(CtrlModulesTest, ButtonsActOnCheckedModulesOnly)
{
    TCtrlModulesFrm form(nullptr, rows, control);
    modules.connected = {2};
    const auto press = [&form](const char* button) { EXPECT_TRUE(testsupport::press(form, QString::fromLatin1(button))); };
    press("btnSelectAll");
    // Only module 5 starts: module 2 is already connected, and module 3 has no program.
    press("btnStart"); // 2 is connected, 3 has no program
    EXPECT_EQ(window.started, QStringList{QStringLiteral("5:subscribermodule.exe")});

    press("btnStop");
    press("btnMinimise");
    press("btnRestore");
    // Only module 2 is connected, so each of the three buttons sends one packet.
    ASSERT_EQ(modules.sent.size(), 3U); // only the connected module
    EXPECT_EQ(hex(modules.sent[0]), QByteArray("0100000002000000670000000000000000000000"));
    // The Minimise and Restore packets are 4 bytes longer than the Stop packet.
    EXPECT_EQ(hex(modules.sent[1]), QByteArray("010000000200000065000000000000000000000004030201"));
    EXPECT_EQ(hex(modules.sent[2]), QByteArray("010000000200000066000000000000000000000004030201"));

    // With nothing checked, Stop sends nothing.
    press("btnSelectNone");
    press("btnStop");
    EXPECT_EQ(modules.sent.size(), 3U);
}

} // namespace
