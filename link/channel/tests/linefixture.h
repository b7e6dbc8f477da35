/*
 * Fixture for the line protocol tests, built on a temporary folder made current as the program's
 * folder, with working day 1213 at 12:00. SetUp fills the shared status, hands the fakes to
 * EngineServices while keeping raw pointers to them, points the journal at "prt/", builds the
 * LineProtocol and makes the day's folders. The fakes record what the protocol does: FakeChannel
 * keeps every byte sent, and a buffer that counts as still waiting until a test clears it; the
 * window and dialogs keep what was shown, and the clock setter moves the test's own clock. Helpers
 * write files, markers and partial files with times an hour old, so the protocol treats them as
 * settled.
 */
#pragma once

#include "link/channel/exchangejournal.h"
#include "link/channel/lineprotocol.h"
#include "link/core/ports/engineservices.h"
#include "link/core/ports/vumowindow.h"
#include "link/core/settings/settingsfile.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "testsupport/codepage.h"
#include "testsupport/manualclock.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace linetest {

using testsupport::cp866;

// Code page 1251 bytes, the counterpart of cp866 for tests that need the other encoding.
inline QByteArray ansi(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp1251);
}

// A channel that keeps what is sent; the test decides whether text still waits.
class FakeChannel final : public vorlink::ChannelThread {
public:
    // Send adds to both arrays: sent is the full record for the test, while buffer is only what
    // has not yet gone out, so HasDataToSend stays true until a test clears it.
    void Send(const QByteArray& text) override
    {
        sent += text;
        buffer += text;
    }
    bool IsConnected() const override { return connected; }
    bool HasDataToSend() const override { return !buffer.isEmpty(); }
    // With a count past the end, left() returns the whole buffer.
    QByteArray SendBufferHead(qsizetype count) const override { return buffer.left(count); }
    void ClearSendBuffer() override { buffer.clear(); }

    QByteArray sent;
    QByteArray buffer;
    // A test sets this to false to stand for a dropped line.
    bool connected = true;
};

class RecordingWindow final : public vorlink::VumoWindow {
public:
    void setChannelStateText(const QString& text) override { state = text; }
    void setSignalButtons(const vorlink::SignalButtons& b) override { buttons = b; }
    void showStatusTail(const QString& text) override { tail = text; }
    QString state;
    QString tail;
    vorlink::SignalButtons buttons;
};

class FakeHost final : public vorlink::LineHost {
public:
    // Holds references, so status and clock must outlive the host; LineTest declares both before
    // m_host.
    FakeHost(vorlink::_tlg_status& status, const platform::Clock& clock)
        : m_status(status)
        , m_clock(clock)
    {
    }
    // Writes straight into the shared status, so the test sees the flag the protocol set.
    void SetAutomaticMode(bool on) override { m_status.AutomaticMode = on; }
    void UpdateClock() override { ++clockUpdates; }
    // Moves the test clock back by correctTimeTZ hours: with 3 at 12:00 the office time is 09:00.
    QDateTime OfficeNow() const override { return m_clock.now().addSecs(-3600 * correctTimeTZ); }
    int ScanCountdown() const override { return scanCountdown; }
    void SetScanCountdown(int seconds) override { scanCountdown = seconds; }
    // The argument is ignored; every schema gets 2 copies.
    int SchemaCopies(int) const override { return 2; }
    int clockUpdates = 0;
    int scanCountdown = 30;
    int correctTimeTZ = 0;

private:
    vorlink::_tlg_status& m_status;
    const platform::Clock& m_clock;
};

class RecordingDialogs final : public vorlink::OperatorDialogs {
public:
    void ShowCentreMessage(const QString& text) override { calls << QStringLiteral("centre ") + text; }
    void ShowReceiptConfirm(const QString& text) override { calls << QStringLiteral("confirm ") + text; }
    void ShowCategoryAlert() override { calls << QStringLiteral("alert"); }
    void CloseCategoryAlert() override { calls << QStringLiteral("close alert"); }
    QStringList calls;
};

class MovingClockSetter final : public vorlink::ClockSetter {
public:
    explicit MovingClockSetter(testsupport::ManualClock& clock)
        : m_clock(clock)
    {
    }
    // When refusing, the clock is left alone and the refusal text is filled. Otherwise the shared
    // ManualClock jumps to the given time on the same date, so the protocol reads the new time at
    // once: 12:00 on 13 December set to 11:58 gives 11:58 on 13 December.
    bool SetLocalTime(const QTime& time, QString& refusal) override
    {
        if (refuse) {
            refusal = QStringLiteral("Interactive authentication required.");
            return false;
        }
        m_clock.set(QDateTime(m_clock.now().date(), time));
        return true;
    }
    bool refuse = false;

private:
    testsupport::ManualClock& m_clock;
};

class NullView final : public vorlink::JournalView {
public:
    void LinesAdded() override {}
    void RepaintLastLine() override {}
    void ScrollToEnd() override {}
    void Refresh() override {}
};

// A line protocol over a temporary program folder, working day 1213, 12:00.
class LineTest : public ::testing::Test {
protected:
    // The current folder is switched first, so the relative "prt/" folder and the working-day
    // folders are made inside the temporary folder. Raw pointers to the fakes are taken before
    // ownership moves into m_services; they stay valid for as long as m_services lives.
    void SetUp() override
    {
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_status.workingDay = QStringLiteral("1213");
        m_status.workingDate = QStringLiteral("13/12");
        m_status.clockHhnn = QStringLiteral("1200");
        m_status.AutomaticMode = true;
        m_status.foldersFound = true;
        auto channel = std::make_unique<FakeChannel>();
        m_channel = channel.get();
        m_services.channel = std::move(channel);
        auto dialogs = std::make_unique<RecordingDialogs>();
        m_dialogs = dialogs.get();
        m_services.dialogs = std::move(dialogs);
        auto setter = std::make_unique<MovingClockSetter>(m_clock);
        m_clockSetter = setter.get();
        m_services.clockSetter = std::move(setter);
        m_services.clock = m_clock.borrowed();
        m_journal.SetFolder(QStringLiteral("prt/"), m_ui);
        m_journal.SetView(&m_view);
        m_line = std::make_unique<vorlink::LineProtocol>(m_config, m_status, m_journal, m_settings, m_window, m_services, m_host);
        // The protocol's folder check must pass before the day's folders are made.
        ASSERT_TRUE(m_line->CheckFolders());
        m_line->MakeWorkDayFolders(m_status.workingDay);
    }
    void TearDown() override
    {
        // The protocol is destroyed first, while the journal and its view still exist; the view is
        // then detached, and the old current folder is restored before m_dir removes the temporary
        // one.
        m_line.reset();
        m_journal.SetView(nullptr);
        QDir::setCurrent(m_oldCurrent);
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QByteArray fileBytes(const QString& relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A file as it has long been: written an hour before the test's clock, so a
    // queued one has settled.
    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        ASSERT_TRUE(file.flush());
        // Backdating by an hour makes the file look settled: with the clock at 12:00 it reads as
        // written at 11:00.
        ASSERT_TRUE(file.setFileTime(m_clock.now().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // A regular file under path as one written an hour before the test's clock,
    // so that a queued one has settled; anything else stays as it is.
    void settle(const QString& path) const
    {
        // isFile follows links, so the separate link check keeps a link's target from being
        // backdated.
        if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink())
            return;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(m_clock.now().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // A marker as the program leaves it: made from a file, and marked as its own.
    void writeMarker(const QString& relative, const QByteArray& bytes) const
    {
        writeFile(relative + QStringLiteral("~"), bytes);
        // The marker is made by renaming a "~" sibling written first, so it comes into being
        // whole.
        ASSERT_TRUE(platform::renameToMarker(path(relative + QStringLiteral("~")), path(relative)).ok());
    }
    // A partial file as a killed run of a replacing write leaves it: marked, no
    // longer held; relative ends in "XXXXXX".
    void leavePartial(const QString& relative, const QByteArray& bytes) const
    {
        QByteArray pattern = QFile::encodeName(path(relative));
        // The descriptor is closed when fd goes out of scope at the end of the helper, leaving the
        // file no longer held, like one from a killed run.
        const platform::OwnedFd fd(platform::createHeldFile(pattern));
        ASSERT_GE(fd.get(), 0);
        ASSERT_EQ(::write(fd.get(), bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // The day's folders made again, nothing in the sending and nothing on the line yet.
    void startSendingAfresh()
    {
        // Only the state for sending is reset; the journal and settings keep what they already
        // hold.
        m_line->MakeWorkDayFolders(m_status.workingDay);
        m_status.SendingFile.clear();
        m_status.NumberOutput = 0;
        m_status.AutomaticMode = true;
        m_channel->sent.clear();
        m_channel->buffer.clear();
    }
    QByteArray journalText() const { return m_journal.CurrentLines().join('\n'); }
    // Journal lines are stored in code page 866, so the text looked for is converted before it is
    // searched.
    bool journalHas(const QString& text) const { return journalText().contains(cp866(text)); }
    // What the centre sends: "ЗЦЗЦ " + body + "НННН  " in code page 866.
    static QByteArray message(const QString& body) { return cp866(QStringLiteral("ЗЦЗЦ ") + body + QStringLiteral("НННН  ")); }

    QTemporaryDir m_dir;
    QString m_oldCurrent;
    // The date and time match the status fields set in SetUp: day 1213, clock 1200.
    testsupport::ManualClock m_clock{QDateTime(QDate(2025, 12, 13), QTime(12, 0))};
    testsupport::ScriptedUi m_ui;
    vorlink::_tlg_config m_config;
    vorlink::_tlg_status m_status;
    vorlink::TProtocol m_journal;
    NullView m_view;
    vorlink::SettingsFile m_settings{QStringLiteral("vorlink.ini")};
    RecordingWindow m_window;
    vorlink::EngineServices m_services{m_ui};
    FakeHost m_host{m_status, m_clock};
    FakeChannel* m_channel = nullptr;
    RecordingDialogs* m_dialogs = nullptr;
    MovingClockSetter* m_clockSetter = nullptr;
    std::unique_ptr<vorlink::LineProtocol> m_line;
};

} // namespace linetest
