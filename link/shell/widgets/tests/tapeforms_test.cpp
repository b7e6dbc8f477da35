/*
 * Runs the tape reader and punch dialogs on a real CPrfClient thread whose port is a
 * pseudo-terminal driven by FakeLineAdapter. The test writes adapter replies as raw bytes and
 * waits on what the client sends back, while Forwarder passes each thread event to whichever
 * dialog is visible. SetUp brings the station to active before any test starts. Reading tests
 * press Start, feed encoded text and an end-of-tape byte, then trim and accept; the punch test
 * feeds credit until the job drains.
 */
#include "link/shell/widgets/tapeforms.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/mtk2.h"
#include "link/channel/prfclient.h"
#include "platform/codepage.h"
#include "testsupport/fakelineadapter.h"
#include "testsupport/files.h"
#include "testsupport/typing.h"
#include "testsupport/wait.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace vorlink;
using namespace std::chrono_literals;

namespace {

// Encodes text into MTK-2 codes as the adapter would send them from tape, starting in the
// kMtk2Latin register. EncodeMtk2 updates reg as it goes, and only the n codes written are
// returned. The 64-byte buffer keeps callers to short strings such as "ABC".
QByteArray codes(const QByteArray& text)
{
    std::array<unsigned char, 64> out{};
    unsigned char reg = kMtk2Latin;
    const int n = EncodeMtk2(out, text, reg);
    return QByteArray(reinterpret_cast<const char*>(out.data()), n);
}

// The main window's part: the thread's reports go to the dialog that is shown.
class Forwarder final : public PerforatorEvents {
public:
    // Counts every status report, whether a dialog is shown or not, so SetUp can wait for the
    // port's first two. Each dialog updates its port state only while visible.
    void OnPerforatorStatus() override
    {
        ++statuses;
        if (in && in->isVisible())
            in->UpdatePortState();
        if (out && out->isVisible())
            out->UpdatePortState();
    }
    void OnPerforatorReceive(const QByteArray& text) override
    {
        if (in && in->isVisible())
            in->AppendReadText(text);
    }
    void OnPerforatorSent(const QByteArray&) override
    {
        if (out && out->isVisible())
            out->UpdateProgress();
    }
    void OnPerforatorEndOfTape() override
    {
        if (in && in->isVisible())
            in->OnTapeEnd();
    }
    // Set in SetUp before the thread is resumed; every handler checks them and the dialog's
    // visibility before forwarding.
    TForm_PerforatorIn* in = nullptr;
    TForm_PerforatorOut* out = nullptr;
    int statuses = 0;
};

// The real perforator thread on a pseudo-terminal standing in for the tape adapter.
class TapeFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_adapter.isOpen());
        CPrfClient::Timing timing;
        // Shortened timings keep the thread's waits in milliseconds so the tests run quickly.
        timing.second = 10ms;
        timing.idlePass = 2ms;
        const QString device = m_adapter.slavePath();
        // Whatever port name the client asks for resolves to the pseudo-terminal, so
        // SetPort("COM2", ...) below opens the fake adapter.
        m_client = std::make_unique<CPrfClient>(timing, [device](const QString&) { return device; });
        // The event sink and both forwarder pointers are in place before Resume, so no report from
        // the thread reaches an unwired dialog.
        m_client->SetEvents(&m_forwarder);
        m_in = std::make_unique<TForm_PerforatorIn>(*m_client, m_journal);
        m_out = std::make_unique<TForm_PerforatorOut>(*m_client, m_journal);
        m_forwarder.in = m_in.get();
        m_forwarder.out = m_out.get();
        m_client->SetPort(QStringLiteral("COM2"), 0, 1, false);
        m_client->Resume();
        // The adapter answers with credit, which makes the station active.
        ASSERT_TRUE(until([&] { return m_adapter.received().contains('a'); }));
        m_adapter.write("\x3F");
        // The port's two reports (open, active) are in before a test starts.
        ASSERT_TRUE(until([&] { return m_client->IsActive() && m_forwarder.statuses >= 2; }));
    }
    void TearDown() override
    {
        // Events are detached before the client is destroyed, so the client is torn down with no
        // sink left to report into.
        m_client->SetEvents(nullptr);
        m_client.reset();
    }
    bool until(const std::function<bool()>& done) { return testsupport::waitUntil(done); }
    bool journalHas(const QString& text) const
    {
        for (const QByteArray& line : m_journal.CurrentLines()) {
            // Matches by ending, so "ПЛ СТОП" is not found in a line ending "ПЛ СТОП (КОНЕЦ
            // ЛЕНТЫ)". The last check of the first reading test relies on this: accepting adds no
            // plain stop line.
            if (line.endsWith(platform::fromUnicode(text, platform::CodePage::Cp866)))
                return true;
        }
        return false;
    }

    testsupport::TempCurrentFolder m_dir;
    testsupport::FakeLineAdapter m_adapter;
    TProtocol m_journal;
    Forwarder m_forwarder;
    std::unique_ptr<CPrfClient> m_client;
    std::unique_ptr<TForm_PerforatorIn> m_in;
    std::unique_ptr<TForm_PerforatorOut> m_out;
};

TEST_F(TapeFormsTest, ReadsToTheEndOfTapeAndTrims)
{
    m_in->Prepare();
    m_in->show();
    EXPECT_TRUE(m_in->StartButton()->isEnabled());
    EXPECT_FALSE(m_in->AcceptButton()->isEnabled());
    ASSERT_TRUE(testsupport::press(*m_in, QStringLiteral("Button_Start")));
    // Start reaches the adapter as data ending in 'Q'; closing while reading later sends data
    // ending in 'P'.
    ASSERT_TRUE(until([&] { return m_adapter.received().endsWith('Q'); }));
    EXPECT_TRUE(journalHas(QStringLiteral("ПЛ ВВОД")));
    m_adapter.write(codes("ABC"));
    ASSERT_TRUE(until([&] { return m_in->ReadText() == "ABC"; }));
    EXPECT_TRUE(m_in->StopButton()->isEnabled());
    EXPECT_FALSE(m_in->DeleteFirstButton()->isEnabled()) << "no trimming while reading";
    // After this byte the journal records the end-of-tape stop and Start is enabled again, the
    // state that trimming and accepting need.
    m_adapter.write("\x50");
    ASSERT_TRUE(until([&] { return m_in->StartButton()->isEnabled(); }));
    EXPECT_TRUE(journalHas(QStringLiteral("ПЛ СТОП (КОНЕЦ ЛЕНТЫ)")));
    EXPECT_TRUE(m_in->AcceptButton()->isEnabled());
    // Deleting the first and the last character of "ABC" leaves "B", in both the read bytes and
    // the memo.
    ASSERT_TRUE(testsupport::press(*m_in, QStringLiteral("Button_DeleteFirst")));
    ASSERT_TRUE(testsupport::press(*m_in, QStringLiteral("Button_DeleteEnd")));
    EXPECT_EQ(m_in->ReadText(), QByteArray("B"));
    EXPECT_EQ(m_in->Memo()->toPlainText(), QStringLiteral("B"));
    ASSERT_TRUE(testsupport::press(*m_in, QStringLiteral("Button_Accept")));
    EXPECT_EQ(m_in->result(), QDialog::Accepted);
    EXPECT_FALSE(journalHas(QStringLiteral("ПЛ СТОП")));
}

TEST_F(TapeFormsTest, ClosingWhileReadingStopsTheReading)
{
    m_in->Prepare();
    m_in->show();
    ASSERT_TRUE(testsupport::press(*m_in, QStringLiteral("Button_Start")));
    ASSERT_TRUE(until([&] { return m_adapter.received().endsWith('Q'); }));
    ASSERT_TRUE(testsupport::press(*m_in, QStringLiteral("Button_Close")));
    EXPECT_TRUE(until([&] { return m_adapter.received().endsWith('P'); }));
    EXPECT_TRUE(journalHas(QStringLiteral("ПЛ СТОП")));

    // An end of tape with nothing read leaves "Принять" off.
    m_in->Prepare();
    m_in->show();
    ASSERT_TRUE(testsupport::press(*m_in, QStringLiteral("Button_Start")));
    m_adapter.write("\x50");
    ASSERT_TRUE(until([&] { return m_in->StartButton()->isEnabled(); }));
    EXPECT_FALSE(m_in->AcceptButton()->isEnabled());
}

TEST_F(TapeFormsTest, PunchesWithProgressAndStops)
{
    // Forgets the bytes the adapter received during SetUp.
    m_adapter.clearReceived();
    m_out->ShowOem(QByteArray(100, 'E'));
    // For 100 bytes the bar's maximum is 150, not 100, so its units are not bytes; it starts at 0.
    EXPECT_EQ(m_out->Progress()->maximum(), 150);
    EXPECT_EQ(m_out->Progress()->value(), 0);
    ASSERT_TRUE(testsupport::press(*m_out, QStringLiteral("Button_Start")));
    EXPECT_TRUE(journalHas(QStringLiteral("ВЫВОД ПЛ ")));
    // One credit moves the bar to at least 50 but, as checked next, not to the end.
    ASSERT_TRUE(until([&] { return m_out->Progress()->value() >= 50; }));
    EXPECT_LT(m_out->Progress()->value(), 150) << "the first credit covers only part";
    // One credit message at a time, as the adapter punches.
    ASSERT_TRUE(until([&] {
        // Each poll writes one credit and sleeps 20 ms, so the wait ends only after as many
        // credits as the punch needs and Running turns false.
        m_adapter.write("\x3F");
        QThread::msleep(20);
        return !m_out->Running();
    }));
    EXPECT_EQ(m_out->Progress()->value(), 150);
    EXPECT_FALSE(m_out->StopButton()->isEnabled());

    // "Стоп" empties the punch buffer; the bar stays.
    m_out->ShowOem(QByteArray(100, 'E'));
    ASSERT_TRUE(testsupport::press(*m_out, QStringLiteral("Button_Start")));
    ASSERT_TRUE(testsupport::press(*m_out, QStringLiteral("Button_Stop")));
    // Stop empties the client's send buffer at once, before the adapter has given any credit for
    // this second job.
    EXPECT_EQ(m_client->SendBufferLength(), 0);
    EXPECT_FALSE(m_out->Running());
}

} // namespace
