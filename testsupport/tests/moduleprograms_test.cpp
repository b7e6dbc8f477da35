// The stand-in module programs register with, and obey, only a hub of their own
// account: another account listening on the hub's port gets nothing from them and
// has nothing done (no Z run, no subscriber's name sent).
#include "common/hubframe/modulepacket.h"
#include "platform/inifile.h"
#include "testsupport/files.h"
#include "testsupport/hubtestclient.h"
#include "testsupport/listeningpeer.h"
#include "testsupport/programrun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using testsupport::ListeningPeer;

constexpr int kHub = 1;
constexpr int kReport = 203;
constexpr int kZReport = 0; // the report's kind, at offset 20
constexpr int kAskByAccount = 550;

std::vector<unsigned char> framed(const std::vector<common::ModulePacket>& packets)
{
    std::vector<unsigned char> bytes;
    for (const common::ModulePacket& packet : packets) {
        const std::vector<unsigned char> one = testsupport::HubTestClient::frame(packet);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

// What a hub asks the module the moment it connects, before any registration.
struct ModuleProgram {
    const char* path;
    const char* portVariable;
    int id;
    std::vector<common::ModulePacket> commands;
};

std::vector<ModuleProgram> modulePrograms()
{
    common::ModulePacket z(kHub, 2, kReport, 520);
    z.setWord(20, kZReport);
    common::ModulePacket ask(kHub, 5, kAskByAccount, 20 + 13);
    std::memcpy(ask.data() + 20, "000000000001", 12);
    return {{OMBRIN_PATH, "OMBRIN_HUB_PORT", 2, {z}}, {SUBSCRIBER_PATH, "SUBSCRIBER_HUB_PORT", 5, {ask}}};
}

} // namespace

TEST(ModulePrograms, RegisterWithAndObeyOnlyAHubOfTheirOwnAccount)
{
    for (const ModuleProgram& program : modulePrograms()) {
        for (const ListeningPeer::Account account : {ListeningPeer::Account::Other, ListeningPeer::Account::ThisOne}) {
            SCOPED_TRACE(std::string(program.path) + (account == ListeningPeer::Account::Other ? " another account's" : " own"));
            const ListeningPeer hub({account, framed(program.commands), true});
            if (!hub.started())
                GTEST_SKIP() << hub.whyNot();
            testsupport::TempFolder folder;
            testsupport::ProgramRun run(folder.path());
            run.setEnvironment(QString::fromLatin1(program.portVariable), QString::number(hub.port()));
            run.setEnvironment(QStringLiteral("OMBRIN_STATE"), folder.filePath(QStringLiteral("ombrin.state")));
            ASSERT_TRUE(run.start(QString::fromLatin1(program.path)));
            const std::size_t registration
                = testsupport::HubTestClient::frame(common::ModulePacket(program.id, kHub, 1, common::hubpacket::kBaseLength))
                      .size();
            if (account == ListeningPeer::Account::Other) {
                // A module that took the listener for its hub registers at once: no waiting it out.
                ASSERT_TRUE(testsupport::waitUntil([&] { return !run.isRunning() || hub.bytesReceived() > 0; }));
                ASSERT_TRUE(run.waitEnded());
                EXPECT_EQ(run.exitCode(), 1);
                EXPECT_TRUE(QString::fromUtf8(run.errorOutput())
                                .contains(QStringLiteral("Концентратор на порту %1 не принят: он работает под чужой учётной "
                                                         "записью (пользователь nobody, процесс %2)")
                                              .arg(hub.port())
                                              .arg(hub.pid())));
                EXPECT_EQ(hub.bytesReceived(), 0) << "nothing registered, nothing answered";
                EXPECT_FALSE(folder.exists(QStringLiteral("ombrin.state"))) << "no Z run";
                continue;
            }
            // The own hub: registered, and the command obeyed.
            ASSERT_TRUE(testsupport::waitUntil([&] { return hub.bytesReceived() > qint64(registration); }));
            if (program.id == 2) {
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    return platform::IniFile(folder.filePath(QStringLiteral("ombrin.state")))
                               .readInteger(QStringLiteral("STATE"), QStringLiteral("Shift"), 0)
                        == 42;
                }));
            }
        }
    }
}
