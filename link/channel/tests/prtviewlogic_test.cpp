/*
 * Tests PrtViewLogic, the view logic over a TProtocol journal. It covers how exchanged text joins
 * when info lines are hidden, the scroll range arithmetic, line selection by mouse, search that
 * goes on after its last hit, copying the selection through direction filters, and splitting rows
 * into per-direction panes. Each test gets a fresh journal stamped "12:00:00", so info and error
 * rows start with a known prefix, and a PrtViewLogic built on that journal. The helpers feed OEM
 * bytes tagged received or sent, or UTF-8 info text.
 */
#include "link/channel/prtviewlogic.h"

#include "link/channel/exchangejournal.h"
#include "testsupport/codepage.h"
#include "testsupport/files.h"

#include <QDir>

#include <optional>

#include <gtest/gtest.h>

namespace {

using testsupport::cp866;

using vorlink::PrtViewLogic;
using vorlink::TProtocol;

class PrtViewLogicTest : public ::testing::Test {
protected:
    // The journal is built and stamped before the logic is built on it, so every row prepared
    // later carries the fixed time.
    void SetUp() override
    {
        m_journal.emplace();
        m_journal->SetTimeStamp(QStringLiteral("12:00:00"));
        m_logic.emplace(*m_journal);
    }
    // The logic goes first because it was built from the journal, which must outlive it.
    void TearDown() override
    {
        m_logic.reset();
        m_journal.reset();
    }

    void received(const QByteArray& text) { m_journal->AddOem(text, vorlink::kJournalReceived); }
    void sent(const QByteArray& text) { m_journal->AddOem(text, vorlink::kJournalSent); }
    void info(const char* text) { m_journal->AddText(QString::fromUtf8(text), vorlink::kJournalInfo); }

    testsupport::TempCurrentFolder m_dir;
    // Held in optionals so that SetUp and TearDown fix the order in which the two objects are
    // built and destroyed.
    std::optional<TProtocol> m_journal;
    std::optional<PrtViewLogic> m_logic;
};

// With info hidden, received text after the info line continues the same row: "AB" and "CD" join
// until the line feed, which shows as ">" and ends the row. The error row is kept (prefix byte 4,
// time stamped) and joins the sent "XY" (prefix byte 2).
TEST_F(PrtViewLogicTest, WithoutInfoTheExchangedTextJoins)
{
    received("AB");
    info("Старт");
    received("CD\nEF");
    m_journal->AddText(QStringLiteral("Сбой"), vorlink::kJournalError);
    sent("XY");
    m_logic->SetShowInfo(false);
    const QList<QByteArray> expected = {
        "\x01"
        "AB"
        "\x01"
        "CD>",
        // The kind byte put after the line feed stays before the next line's own.
        "\x01\x01"
        "EF"
        "\x04"
        "12:00:00 "
            + cp866("Сбой")
            + "\x02"
              "XY",
    };
    EXPECT_EQ(m_logic->PrepareLines(), expected);
    // Preparing the joined rows leaves the journal's changed flag alone.
    EXPECT_FALSE(m_journal->Changed());

    // A leading line feed on new received text still opens a fresh last row.
    received("\nGH");
    EXPECT_EQ(m_logic->PrepareLines().last(),
              QByteArray("\x01\x01"
                         "GH"));
    // Back with info on, the journal's own lines.
    EXPECT_TRUE(m_logic->SetShowInfo(true));
    // With info shown, PrepareLines hands back the journal's own ShownLines object, which the
    // address comparison checks, rather than a joined copy.
    EXPECT_EQ(&m_logic->PrepareLines(), &m_journal->ShownLines());
}

// Worked case: 30 lines on a page of 10 give maximum 30−10=20 and step 10, and position 25 is
// pulled back to 20. Fewer lines than a page, or none, give all zeros.
TEST_F(PrtViewLogicTest, ScrollRange)
{
    struct Case {
        int lines, page, position;
        int maximum, pageStep, newPosition;
    };
    const Case cases[] = {
        {5, 10, 0, 0, 0, 0}, // fewer lines than the page: shown from the top
        {30, 10, 0, 20, 10, 0},
        {30, 10, 25, 20, 10, 20},
        {0, 10, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto range = PrtViewLogic::UpdateScrollRange(c.lines, c.page, c.position);
        EXPECT_EQ(range.maximum, c.maximum);
        EXPECT_EQ(range.pageStep, c.pageStep);
        EXPECT_EQ(range.position, c.newPosition);
    }
    // The bottom line never passes the last one: the first call stops at 29 of 30.
    EXPECT_EQ(PrtViewLogic::BottomLine(30, 20, 20), 29);
    EXPECT_EQ(PrtViewLogic::BottomLine(30, 5, 20), 14);
}

// A selection forms only by dragging, downward or within the pressed line. A plain click, or a
// release above the pressed line, leaves none, shown as −1. Coming back to the pressed line leaves
// just that line.
TEST_F(PrtViewLogicTest, MouseSelection)
{
    struct Case {
        const char* gesture;
        std::vector<std::pair<char, int>> steps; // d own, m ove, u p, with the line under the pointer
        int start, end;
    };
    const Case cases[] = {
        {"click", {{'d', 3}, {'u', 3}}, -1, -1},
        {"drag within the pressed line", {{'d', 3}, {'m', 3}, {'u', 3}}, 3, 3},
        {"drag down", {{'d', 3}, {'m', 4}, {'m', 5}, {'u', 5}}, 3, 5},
        {"drag up", {{'d', 3}, {'m', 1}, {'u', 1}}, -1, -1},
        {"down then back above", {{'d', 3}, {'m', 6}, {'m', 2}, {'u', 2}}, -1, -1},
        {"down and back to the start", {{'d', 3}, {'m', 6}, {'m', 3}, {'u', 3}}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        // A fresh logic per case, so no gesture carries into the next.
        PrtViewLogic logic(*m_journal);
        for (const auto& [what, line] : c.steps) {
            if (what == 'd')
                logic.MouseDown(line);
            else if (what == 'm')
                logic.MouseMove(line);
            else
                logic.MouseUp(line);
        }
        EXPECT_EQ(logic.SelectionStart(), c.start);
        EXPECT_EQ(logic.SelectionEnd(), c.end);
    }
    // In split mode a press starts no selection.
    PrtViewLogic split(*m_journal);
    split.SetSplit(true);
    split.MouseDown(2);
    EXPECT_FALSE(split.HasSelection());
}

TEST_F(PrtViewLogicTest, SearchGoesOnAfterTheLastHit)
{
    received(cp866("ПРИВЕТ\nМИР\nПРИВЕТ\n"));
    // Lines: ПРИВЕТ>, МИР>, ПРИВЕТ>, ""
    EXPECT_EQ(m_logic->Search(QStringLiteral("ПРИВЕТ"), 0), 0);
    EXPECT_EQ(m_logic->Search(QStringLiteral("ПРИВЕТ"), 0), 2);
    EXPECT_EQ(m_logic->Search(QStringLiteral("ПРИВЕТ"), 0), -1);
    EXPECT_EQ(m_logic->SelectionStart(), 2);
    m_logic->ClearSelection();
    // Without a selection the search starts at the scroll position.
    EXPECT_EQ(m_logic->Search(QStringLiteral("ПРИВЕТ"), 1), 2);
}

TEST_F(PrtViewLogicTest, SelectedTextAndItsFilters)
{
    // The wrap width splits the 100 A's into rows of 69 and 31, so the selection below spans a
    // wrap.
    m_journal->SetWrapWidth(TProtocol::kWrapWidth);
    const QByteArray longText(100, 'A');
    received(longText + "|" + cp866("Б") + "\r\n");
    sent("#12");
    received("CD");
    info("Старт");
    // Lines: A*69 | A*31 |Б<> | (2)#12 (1)CD | info | ""
    ASSERT_EQ(m_journal->CurrentLines().size(), 5);

    m_logic->MouseDown(0);
    m_logic->MouseMove(1);
    m_logic->MouseUp(1);
    // One line of text, without a break at the wrap.
    EXPECT_EQ(m_logic->GetSelectedText(PrtViewLogic::kAllText, false), longText + cp866("Б") + "\r\n");
    EXPECT_EQ(m_logic->GetSelectedText(PrtViewLogic::kAllText, true), longText + "|" + cp866("Б") + "\r\n");

    m_logic->MouseDown(2);
    m_logic->MouseMove(3);
    m_logic->MouseUp(3);
    // Selecting rows 2–3 with the received filter keeps only "CD" and its row end. The sent filter
    // keeps "#12" here because the flag is true.
    EXPECT_EQ(m_logic->GetSelectedText(PrtViewLogic::kReceivedOnly, false), QByteArray("CD\r\n"));
    EXPECT_EQ(m_logic->GetSelectedText(PrtViewLogic::kSentOnly, true), QByteArray("#12"));
    // The window text is the selected rows as QString, info row included with its time, each row
    // ended by CR LF.
    EXPECT_EQ(m_logic->SelectedWindowText(PrtViewLogic::kAllText, false), QStringLiteral("12CD\r\n12:00:00 Старт\r\n"));

    // Without a selection: every shown line, lines kept apart.
    m_logic->ClearSelection();
    EXPECT_EQ(m_logic->GetSelectedText(PrtViewLogic::kSentOnly, false), QByteArray("12"));
    const QByteArray all = m_logic->GetSelectedText(PrtViewLogic::kAllText, false);
    // Without a selection, rows split at the wrap stay apart, and the "<>" line-end mark stays in
    // the text.
    EXPECT_TRUE(all.startsWith(QByteArray(69, 'A') + "\r\n" + QByteArray(31, 'A') + cp866("Б") + "<>\r\n"));
}

// SplitPaneRows gathers one direction's pieces (byte 1 received, byte 2 sent) into rows and skips
// the other direction and info. Pieces join until a ">" ends a row. More than 69 bytes break into
// 69 and the rest. The last flag keeps the ">" and "|" marks. In the second call, 2 leaves only
// the last two rows.
TEST_F(PrtViewLogicTest, SplitPanesGatherEachDirection)
{
    const QList<QByteArray> lines = {
        "\x01"
        "R1>",
        "\x02"
        "S1"
        "\x01"
        "R2",
        "\x03"
        "12:00:00 info",
        "\x01"
        "|R3>",
        "\x02"
        "S2>",
        "\x01" + QByteArray(70, 'B'),
    };
    EXPECT_EQ(PrtViewLogic::SplitPaneRows(lines, 5, '\x01', 10, false),
              (QList<QByteArray>{"R1", "R2R3", QByteArray(69, 'B'), "B"}));
    EXPECT_EQ(PrtViewLogic::SplitPaneRows(lines, 5, '\x01', 2, true), (QList<QByteArray>{QByteArray(69, 'B'), "B"}));
    EXPECT_EQ(PrtViewLogic::SplitPaneRows(lines, 3, '\x01', 10, true), (QList<QByteArray>{"R1>", "R2|R3>", ""}));
    EXPECT_EQ(PrtViewLogic::SplitPaneRows(lines, 5, '\x02', 10, false), (QList<QByteArray>{"S1S2", ""}));
}

} // namespace
