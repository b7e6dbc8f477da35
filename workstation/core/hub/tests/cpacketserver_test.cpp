// The hub thread's passes: each takes a share of every connection's packets, so a
// flooding peer holds another's packet up by its share and no more.
#include "workstation/core/hub/cpacketserver.h"

#include "common/hubframe/modulepacket.h"
#include "testsupport/hubtestclient.h"
#include "testsupport/wait.h"

#include <netinet/in.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace workstation;
using Bytes = std::vector<unsigned char>;
using testsupport::HubTestClient;

constexpr int kGate = 900;      // holds the hub thread in its handler until let go
constexpr int kFlooded = 600;   // the flood's command
constexpr int kModuleOwn = 700; // the other connection's packet

// The hub thread with handlers that note each packet's connection and register
// a connection on command 1, as the router does; a gate packet holds the thread
// in its pass until the test lets it go, so what the test sends meanwhile is all
// waiting when the next pass reads.
class PacketPasses : public ::testing::Test {
protected:
    struct Handled {
        int slot;
        int command;
    };

    void SetUp() override
    {
        m_server.setOnConnect([this](CTcpIpPacketClient&) {
            std::lock_guard lock(m_lock);
            ++m_connects;
        });
        m_server.setMayTake([this](CTcpIpPacketClient&) {
            std::lock_guard lock(m_lock);
            return m_room != 0;
        });
        m_server.setOnReceive([this](CTcpIpPacketClient& slot) {
            const int command = common::hubpacket::readInt32(slot.packet(), common::hubpacket::kCommandOffset);
            if (command == common::hubcommand::kRegister)
                slot.setRegistered(true);
            std::unique_lock lock(m_lock);
            // As the window's hand-off does: a module's packet beyond its room is dropped.
            if (slot.IsRegistered() && m_room == 0)
                ++m_dropped;
            else if (slot.IsRegistered() && m_room > 0)
                --m_room;
            m_handled.push_back({indexOf(slot), command});
            m_changed.notify_all();
            if (command == kGate)
                m_changed.wait(lock, [this] { return m_released; });
        });
        ASSERT_TRUE(m_server.Start(8, 0, INADDR_LOOPBACK));
    }
    void TearDown() override
    {
        release();
        m_server.Stop();
    }

    // Connected and reported, in this order: the connections' slots follow it.
    std::unique_ptr<HubTestClient> connect(bool registered)
    {
        const auto connects = [this] {
            std::lock_guard lock(m_lock);
            return m_connects;
        };
        const int expected = connects() + 1;
        auto client = std::make_unique<HubTestClient>();
        EXPECT_TRUE(client->connectTo(m_server.port()));
        EXPECT_TRUE(testsupport::waitUntil([&] { return connects() == expected; }));
        if (registered) {
            const std::size_t before = handled().size();
            EXPECT_TRUE(client->registerAs(3));
            EXPECT_TRUE(waitHandled(before + 1));
        }
        return client;
    }
    // The hub thread holds in the gate's handler once this returns.
    void closeGate(HubTestClient& gate)
    {
        const std::size_t before = handled().size();
        ASSERT_TRUE(gate.send(common::ModulePacket(3, 1, kGate)));
        ASSERT_TRUE(waitHandled(before + 1));
    }
    void release()
    {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    // What the peers sent has reached the hub's sockets whole.
    bool arrived(int bytes)
    {
        return testsupport::waitUntil([&] {
            int waiting = 0;
            for (int i = 0; i < m_server.server()->slotCount(); ++i) {
                int n = 0;
                const int handle = m_server.server()->slot(i).socketHandle();
                if (handle >= 0 && ::ioctl(handle, FIONREAD, &n) == 0)
                    waiting += n;
            }
            return waiting == bytes;
        });
    }
    bool waitHandled(std::size_t count)
    {
        return testsupport::waitUntil([&] { return handled().size() >= count; });
    }
    // How many more packets of modules the window takes (-1: any number).
    void setRoom(int room)
    {
        {
            std::lock_guard lock(m_lock);
            m_room = room;
        }
        m_server.Wake();
    }
    int dropped()
    {
        std::lock_guard lock(m_lock);
        return m_dropped;
    }
    int slotOf(std::size_t handledIndex) { return handled().at(handledIndex).slot; }
    static Bytes framed(int firstCommand, int count)
    {
        Bytes bytes;
        for (int i = 0; i < count; ++i) {
            const Bytes one = HubTestClient::frame(common::ModulePacket(3, 1, firstCommand + i));
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        return bytes;
    }
    std::vector<Handled> handled()
    {
        std::lock_guard lock(m_lock);
        return m_handled;
    }

    // A flood of `packets` and then one packet of another connection, sent while
    // the hub thread is held: how many of the flood it handled before the other.
    // `registersFirst`: the flood starts with the registration of its connection.
    void floodBeside(bool floodRegistered, int packets, int& before, int& flooded, bool registersFirst = false)
    {
        auto flooder = connect(floodRegistered);
        auto module = connect(true);
        auto gate = connect(true);
        closeGate(*gate);
        Bytes flood;
        if (registersFirst)
            flood = HubTestClient::frame(common::ModulePacket(3, 1, common::hubcommand::kRegister));
        for (int i = 0; i < packets; ++i) {
            const Bytes one = HubTestClient::frame(common::ModulePacket(3, 1, kFlooded));
            flood.insert(flood.end(), one.begin(), one.end());
        }
        ASSERT_LT(flood.size(), std::size_t(common::hubframe::kReceiveBufferSize)); // one read takes it
        const Bytes own = HubTestClient::frame(common::ModulePacket(3, 1, kModuleOwn));
        ASSERT_TRUE(flooder->sendRaw(flood));
        ASSERT_TRUE(module->sendRaw(own));
        ASSERT_TRUE(arrived(int(flood.size() + own.size())));
        const std::size_t start = handled().size();
        release();
        ASSERT_TRUE(waitHandled(start + std::size_t(packets) + (registersFirst ? 2 : 1)));
        const auto all = handled();
        int floodSlot = -1;
        int moduleSlot = -1;
        before = 0;
        flooded = 0;
        for (std::size_t i = start; i < all.size(); ++i) {
            if (all[i].command == kModuleOwn) {
                moduleSlot = all[i].slot;
                before = flooded;
            } else if (all[i].command == kFlooded) {
                floodSlot = all[i].slot;
                ++flooded;
            }
        }
        // The pass visits the flood's connection first: else it proves nothing.
        ASSERT_LT(floodSlot, moduleSlot);
    }

private:
    int indexOf(CTcpIpPacketClient& slot)
    {
        for (int i = 0; i < m_server.server()->slotCount(); ++i)
            if (&m_server.server()->slot(i) == &slot)
                return i;
        return -1;
    }

    CPacketServer m_server;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Handled> m_handled;
    int m_connects = 0;
    bool m_released = false;
    int m_room = -1;
    int m_dropped = 0;
};

TEST_F(PacketPasses, AConnectionThatHasNotRegisteredHasTwoPacketsHandledInAPass)
{
    int before = 0;
    int flooded = 0;
    floodBeside(false, 40, before, flooded);
    // Not the constant itself: a share grown to a module's would pass that.
    EXPECT_EQ(2, before);
    EXPECT_EQ(40, flooded); // the rest in the next passes, none lost
}

TEST_F(PacketPasses, ARegisteredConnectionHasSixteenPacketsHandledInAPass)
{
    int before = 0;
    int flooded = 0;
    floodBeside(true, 100, before, flooded);
    EXPECT_EQ(16, before);
    EXPECT_EQ(100, flooded);
}

// A registration taken in a pass gives the connection a module's share at once.
TEST_F(PacketPasses, ARegistrationTakenInAPassGivesItsConnectionAModulesShare)
{
    int before = 0;
    int flooded = 0;
    floodBeside(false, 40, before, flooded, /*registersFirst*/ true);
    EXPECT_EQ(15, before); // the registration was the first of the share
    EXPECT_EQ(40, flooded);
}

// While the window cannot take a module's packets they wait unread, the rest of
// them in the peer's socket, and none is dropped; once it has room they all
// come, in the order sent. A connection that has not registered is read meanwhile.
TEST_F(PacketPasses, AModulesPacketsWaitUnreadWhileTheWindowHasNoRoomAndNoneIsDropped)
{
    auto module = connect(true);
    auto other = connect(false);
    auto gate = connect(true);
    closeGate(*gate);
    const std::size_t start = handled().size();
    setRoom(5);
    const Bytes first = framed(kFlooded, 40);
    const Bytes probe = HubTestClient::frame(common::ModulePacket(3, 1, kModuleOwn));
    ASSERT_TRUE(module->sendRaw(first));
    ASSERT_TRUE(other->sendRaw(probe));
    ASSERT_TRUE(arrived(int(first.size() + probe.size())));
    release();
    // The pass that took the five the window had room for went on to the other.
    ASSERT_TRUE(waitHandled(start + 6));
    auto all = handled();
    ASSERT_EQ(kModuleOwn, all.back().command);
    EXPECT_EQ(start + 6, all.size());
    EXPECT_EQ(0, dropped());
    // What the module sends now is left in its socket.
    const Bytes more = framed(kFlooded + 40, 10);
    ASSERT_TRUE(module->sendRaw(more));
    ASSERT_TRUE(arrived(int(more.size())));

    setRoom(-1);
    ASSERT_TRUE(waitHandled(start + 51));
    all = handled();
    EXPECT_EQ(0, dropped());
    std::vector<int> fromModule;
    for (std::size_t i = start; i < all.size(); ++i) {
        if (all[i].command != kModuleOwn) {
            EXPECT_EQ(slotOf(start), all[i].slot);
            fromModule.push_back(all[i].command);
        }
    }
    ASSERT_EQ(50u, fromModule.size());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(kFlooded + i, fromModule[std::size_t(i)]);
}

} // namespace
