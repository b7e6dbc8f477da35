/*
 * Gives the engine tests a fixture that writes a settings file into a temporary current folder,
 * wires recording fakes into the engine's services and builds a VumoEngine through FormCreate and,
 * by default, one tick. The channel, perforator and hub write their set-up calls into one shared
 * list, so their order can be compared across threads. Sounds go to a list of their own, the
 * window keeps a call list plus last shown values, and sent bytes and tape jobs are kept apart
 * from set-up calls. Tests reach the channel and perforator fakes through raw pointers kept before
 * ownership moves to the engine.
 */
#pragma once

#include "link/shell/engine/vumoengine.h"

#include "link/channel/exchangejournal.h"
#include "platform/codepage.h"
#include "testsupport/codepage.h"
#include "testsupport/files.h"
#include "testsupport/manualclock.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace enginetest {

using namespace vorlink;

class RecordingWindow : public VumoWindow {
public:
    // Calls are stored as short texts so that a test can compare the whole sequence with one list.
    void setTitle(const QString& caption, const QString&) override { calls << "title " + caption; }
    void hideToTray() override { calls << QStringLiteral("hide"); }
    void showPerforatorButtons(bool visible) override { calls << QStringLiteral("prf buttons %1").arg(visible); }
    bool askExit() override
    {
        calls << QStringLiteral("ask");
        // Set by a test beforehand to choose the exit confirmation's answer.
        return answerExit;
    }
    void closeWindow() override { calls << QStringLiteral("close"); }
    void endSession() override { calls << QStringLiteral("end session"); }
    void setChannelStateText(const QString& text) override { calls << "state " + text; }
    // Per-second displays keep only their last value rather than adding to the call list, which
    // would grow on each tick.
    void setTrayIndex(int index) override { tray = index; }
    void showStopSoundButton(bool visible) override { stopSoundShown = visible; }
    void showKeepAlive(const QString& text) override { keepAlive = text; }
    void showTickDisplays(const TickDisplays& shown) override { displays = shown; }
    void showPerforatorState(PerforatorLight state) override { light = state; }

    QStringList calls;
    bool answerExit = true;
    int tray = -1;
    bool stopSoundShown = false;
    QString keepAlive;
    TickDisplays displays;
    PerforatorLight light = PerforatorLight::Off;
};

class FakeChannel : public ChannelThread {
public:
    explicit FakeChannel(QStringList& calls)
        : m_calls(calls)
    {
    }
    void SetVpn(bool use, const QString& name, const QString&, const QString&, bool noDisturb) override
    {
        m_calls << QStringLiteral("vpn %1 %2 %3").arg(use).arg(name).arg(noDisturb);
    }
    void SetTcp(const QString& host, int port, const QString& host2, int port2) override
    {
        m_calls << QStringLiteral("tcp %1:%2 %3:%4").arg(host).arg(port).arg(host2).arg(port2);
    }
    void SetSerial(const QString& port, int baud, int variant) override
    {
        m_calls << QStringLiteral("serial %1 %2 %3").arg(port).arg(baud).arg(variant);
    }
    void SetVpnOnline(bool online) override
    {
        vpnOnline = online;
        m_calls << QStringLiteral("online %1").arg(online);
    }
    bool VpnOnline() const override { return vpnOnline; }
    void CountIdleSecond() override { ++idleSeconds; }
    int GetKeepAliveSeconds() const override { return keepAlive; }
    void Resume() override { m_calls << QStringLiteral("resume"); }
    void Terminate() override { m_calls << QStringLiteral("terminate"); }
    bool IsConnected() const override { return connected; }
    void ClearSendBuffer() override { m_calls << QStringLiteral("clear"); }
    // Raw bytes are kept, so tests look for code page 866 text such as "КС СТОП".
    void Send(const QByteArray& text) override { sent << text; }
    bool connected = false;
    bool vpnOnline = false;
    int idleSeconds = 0;
    int keepAlive = 0;
    QList<QByteArray> sent;

private:
    QStringList& m_calls;
};

class FakePerforator : public PerforatorThread {
public:
    explicit FakePerforator(QStringList& calls)
        : m_calls(calls)
    {
    }
    void SetPort(const QString& port, int speed, int mode, bool noBlock) override
    {
        m_calls << QStringLiteral("prf %1 %2 %3 %4").arg(port).arg(speed).arg(mode).arg(noBlock);
    }
    void Disable() override { m_calls << QStringLiteral("prf off"); }
    bool IsOpen() const override { return open; }
    bool IsActive() const override { return active; }
    QString GetStatusText() const override { return status; }
    bool open = false;
    bool active = false;
    QString status;
    void Resume() override { m_calls << QStringLiteral("resume"); }
    // The tape jobs, apart from the set-up calls.
    void HoldPort() override { jobs << QStringLiteral("hold"); }
    void ReleasePortWhenIdle() override { jobs << QStringLiteral("release"); }
    void SetNoBlock(bool on) override { jobs << QStringLiteral("noblock %1").arg(on); }
    // Always reports success; the bytes are read as Latin-1, mapping each byte to one character.
    bool Send(const QByteArray& text) override
    {
        jobs << QStringLiteral("send ") + QString::fromLatin1(text);
        return true;
    }
    QStringList jobs;

private:
    QStringList& m_calls;
};

class FakeHub : public HubClientThread {
public:
    explicit FakeHub(QStringList& calls)
        : m_calls(calls)
    {
    }
    void Start(const QString& host, int port) override { m_calls << QStringLiteral("hub %1:%2").arg(host).arg(port); }

private:
    QStringList& m_calls;
};

class RecordingSound : public SoundPlayer {
public:
    explicit RecordingSound(QStringList& calls)
        : m_calls(calls)
    {
    }
    void Beep() override { m_calls << QStringLiteral("beep"); }
    void PlayFile(const QString& path, bool loop) override { m_calls << QStringLiteral("play %1 %2").arg(path).arg(loop); }
    void Stop() override { m_calls << QStringLiteral("stop sound"); }

private:
    QStringList& m_calls;
};

class VumoEngineTest : public ::testing::Test {
protected:
    // The engine was built on *m_journal and goes first, so the journal outlives it.
    void TearDown() override
    {
        m_engine.reset();
        m_journal.reset();
    }

    VumoEngine& start(const QByteArray& ini, bool tick = true)
    {
        // An empty text writes no file, so the engine starts from whatever settings file is there,
        // or none.
        if (!ini.isEmpty()) {
            // Newlines become CR LF and the text is stored in code page 1251, as the settings file
            // is written on disk.
            EXPECT_TRUE(testsupport::writeFile(
                iniPath(), platform::fromUnicode(QString::fromUtf8(ini).replace("\n", "\r\n"), platform::CodePage::Cp1251)));
        }
        ProgramValues values;
        values.title = m_title;
        values.settingsPath = iniPath();
        m_journal = std::make_unique<TProtocol>();
        EngineServices services(m_ui);
        auto channel = std::make_unique<FakeChannel>(m_threadCalls);
        // Kept before the move so tests can drive the fake; valid while m_engine lives.
        m_channel = channel.get();
        services.channel = std::move(channel);
        auto perforator = std::make_unique<FakePerforator>(m_threadCalls);
        m_perforator = perforator.get();
        services.perforator = std::move(perforator);
        services.hub = std::make_unique<FakeHub>(m_threadCalls);
        services.sound = std::make_unique<RecordingSound>(m_soundCalls);
        services.clock = m_clock.borrowed();
        m_engine = std::make_unique<VumoEngine>(values, *m_journal, m_window, std::move(services));
        m_engine->FormCreate();
        if (tick)
            m_engine->Timer_1secTimer();
        return *m_engine;
    }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("vorlink.ini")); }
    QByteArray fileBytes(const QString& relative) const { return m_dir.read(relative); }
    // A journal entry as the day file holds it: kind byte, time stamp, blank, 866 text.
    static QByteArray entry(const QString& stamp, const QString& text, int kind = kJournalInfo)
    {
        // The kind is written as a single byte ahead of the time stamp.
        return char(kind) + stamp.toLatin1() + ' ' + testsupport::cp866(text);
    }

    testsupport::TempCurrentFolder m_dir;
    QString m_title = QStringLiteral("Vumo/COM");
    // A fixed clock, so stamps and day folders do not depend on when the tests run.
    testsupport::ManualClock m_clock{QDateTime(QDate(2025, 4, 8), QTime(10, 0))};
    testsupport::ScriptedUi m_ui;
    RecordingWindow m_window;
    QStringList m_threadCalls;
    QStringList m_soundCalls;
    FakeChannel* m_channel = nullptr;
    FakePerforator* m_perforator = nullptr;
    std::unique_ptr<TProtocol> m_journal;
    std::unique_ptr<VumoEngine> m_engine;
};

} // namespace enginetest
