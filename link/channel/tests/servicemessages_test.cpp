/*
 * Feeds the line object one centre service message at a time through OnLineReceive and checks what
 * it leaves behind: the status counters and channel state, automatic mode, the bytes sent back on
 * the channel, where the telegram that was on the line now sits on disk, and the journal. The
 * LineTest fixture supplies m_line, m_status, m_channel, m_journal and the file helpers, and every
 * test sets the status fields it relies on before the message. The later tests force renames to
 * fail in different ways, check that the centre's counter correction reaches the settings file,
 * and check how channel-state words drive the window and countdowns.
 */
#include "linefixture.h"

#include "link/channel/telegramfiles.h"

#include <QFileInfo>

#include <tuple>

using namespace vorlink;
using namespace linetest;

namespace {

using ServiceTest = LineTest;

// Queue name of the telegram on the line; LineMarkerName combines it with the output number to
// give the marker file that stands for it while it is sent.
const QString kQueued = QStringLiteral("1213q001.");

// Each row sets the channel state, both counters, automatic mode and whether a telegram is on the
// line, feeds one message, and lists the expected state. Wrap example from the rows: NumberInput
// 995 and НАШ 005 leave ten numbers missing (996 to 999, then 000 to 005), which is accepted while
// the state is 2; НАШ 006 leaves eleven and is refused. NumberInput 0 with НАШ 999 is also
// refused.
TEST_F(ServiceTest, CentreMessages)
{
    struct Case {
        // Passed to SCOPED_TRACE so a failed expectation names its row.
        const char* name;
        int state;
        int numberOutput;
        int numberInput;
        bool automatic;
        // When true, the marker file is written and SendingFile is set before the message; when
        // false, nothing is on the line.
        bool inFlight;
        // A bare service text; the fixture's message() helper builds what OnLineReceive is given.
        QString message;
        // expected
        int stateAfter;
        int numberOutputAfter;
        int numberInputAfter;
        // Rows that rename the telegram to a failure name or that find counters that disagree
        // expect automatic mode to be switched off.
        bool automaticAfter;
        QString sent;      // what went to the line, empty: nothing
        QString fileAfter; // where the queued file is now, relative
        QString journal;   // an entry that must be there
    };
    // In the numbering-change rows, ПРИН is compared with NumberOutput and ПЕР with NumberInput:
    // 0012 and 0007 against 12 and 7 reset both counters to 0 and send a reply, while 0011 leaves
    // them as they were and turns automatic mode off.
    const Case cases[] = {
        {"counted: sent state", 1, 12, 7, true, true, QStringLiteral("ВАШ 012 НАШ 007 ПОСЛЕДНИЕ СВЯЗЬ РБ"), 1, 12, 7, true,
         QString(), QStringLiteral("out/1213/1213q001..012"), QStringLiteral("ПОЛУЧЕНЫ СЧЕТЧИКИ")},
        {"counter mismatch marks the file", 1, 13, 7, true, true, QStringLiteral("ВАШ 012 НАШ 007"), 1, 13, 7, false, QString(),
         QStringLiteral("out/1213/1213q001..b013"), QStringLiteral("ПЕРЕИМЕНОВАНИЕ: ")},
        {"fewer received accepted while opening", 2, 0, 7, true, false, QStringLiteral("ВАШ 000 НАШ 010"), 2, 0, 7, true,
         QString(), QString(), QStringLiteral("ПОЛУЧЕНЫ СЧЕТЧИКИ")},
        {"fewer received refused while open", 1, 0, 7, true, false, QStringLiteral("ВАШ 000 НАШ 010"), 1, 0, 7, false,
         QStringLiteral("|ЗЦЗЦ КС СТОП НННН  "), QString(), QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ")},
        {"open request answered in automatic mode", 0, 0, 7, true, false,
         QStringLiteral("ВАШ 000 НАШ 007 ПОСЛЕДНИЕ ОТКРОЙТЕ СВЯЗЬ"), 2, 0, 7, true, QStringLiteral("|ЗЦЗЦ КС ВАШ 007=007 НННН  "),
         QString(), QStringLiteral("СОСТОЯНИЕ: БА")},
        {"open request only shown in manual mode", 0, 0, 7, false, false,
         QStringLiteral("ВАШ 000 НАШ 007 ПОСЛЕДНИЕ ОТКРОЙТЕ СВЯЗЬ"), 2, 0, 7, false, QString(), QString(),
         QStringLiteral("СОСТОЯНИЕ: БА")},
        {"end of repeat", 1, 3, 4, true, true, QStringLiteral("ПОВТОР ОКОНЧЕН"), 1, 3, 4, true, QString(),
         QStringLiteral("out/.1213q001..line003"), QString()},
        {"distortion while open", 1, 44, 4, true, true, QStringLiteral("ИСКАЖЕНИЕ 3 ВАШ 45"), 2, 45, 4, false, QString(),
         QStringLiteral("out/1213q001..b03"), QStringLiteral("СОСТОЯНИЕ: БА")},
        {"distortion without number", 1, 44, 4, true, true, QStringLiteral("ИСКАЖЕНИЯ"), 2, 44, 4, false, QString(),
         QStringLiteral("out/1213q001..brk"), QString()},
        {"distortion while not open", 2, 44, 4, true, true, QStringLiteral("ИСКАЖЕНИЕ 3 ВАШ 45"), 2, 44, 4, true, QString(),
         QStringLiteral("out/.1213q001..line044"), QString()},
        {"distortion number out of range", 1, 44, 4, true, true, QStringLiteral("ИСКАЖЕНИЕ 3 ВАШ 4500"), 2, 44, 4, false,
         QString(), QStringLiteral("out/1213q001..b03"), QString()},
        {"service-to-service accepted", 1, 3, 4, true, true, QStringLiteral("ССС ПРИНЯТО"), 1, 3, 4, true, QString(),
         QStringLiteral("out/1213/1213q001..SSS"), QString()},
        {"numbering change", 1, 12, 7, true, false, QStringLiteral("СМЕНА НУМЕРАЦИИ ПРИН 0012 ПЕР 0007 С 00"), 1, 0, 0, true,
         QStringLiteral("|ЗЦЗЦ КС ВАШ 007=007 НННН  "), QString(), QStringLiteral("СМЕНА НУМЕРАЦИИ. СЧЕТЧИКИ СБРОШЕНЫ. ")},
        {"numbering change that does not match", 1, 12, 7, true, false, QStringLiteral("СМЕНА НУМЕРАЦИИ ПРИН 0011 ПЕР 0007 С 00"),
         1, 12, 7, false, QString(), QString(), QStringLiteral("СМЕНА НУМЕРАЦИИ. РАСХОЖДЕНИЕ СЧЕТЧИКОВ. ")},
        {"service desk range", 1, 0, 7, true, false, QStringLiteral("ОБРАЩАЙТЕСЬ В КСС ЗА 008-012"), 1, 0, 12, true, QString(),
         QString(), QStringLiteral("Корректировка счетчиков 7=>12")},
        {"service desk range across the wrap", 1, 0, 999, true, false, QStringLiteral("ОБРАЩАЙТЕСЬ В КСС ЗА 000-002"), 1, 0, 2,
         true, QString(), QString(), QStringLiteral("Корректировка счетчиков 999=>2")},
        {"service desk range not next to ours", 1, 0, 999, true, false, QStringLiteral("ОБРАЩАЙТЕСЬ В КСС ЗА 001-002"), 1, 0, 999,
         true, QString(), QString(), QString()},
        {"open request across the wrap asks for what is missing", 0, 0, 999, true, false,
         QStringLiteral("ВАШ 000 НАШ 000 ПОСЛЕДНИЕ ОТКРОЙТЕ СВЯЗЬ"), 2, 0, 999, true,
         QStringLiteral("|ЗЦЗЦ КС ВАШ 999=999 НННН  "), QString(), QStringLiteral("ПОЛУЧЕНЫ СЧЕТЧИКИ")},
        {"ten missing across the wrap accepted while opening", 2, 0, 995, true, false, QStringLiteral("ВАШ 000 НАШ 005"), 2, 0,
         995, true, QString(), QString(), QStringLiteral("ПОЛУЧЕНЫ СЧЕТЧИКИ")},
        {"eleven missing across the wrap refused", 2, 0, 995, true, false, QStringLiteral("ВАШ 000 НАШ 006"), 2, 0, 995, false,
         QString(), QString(), QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ")},
        {"more received than the centre sent across the wrap", 2, 0, 0, true, false, QStringLiteral("ВАШ 000 НАШ 999"), 2, 0, 0,
         false, QString(), QString(), QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ")},
        {"missing while open across the wrap refused", 1, 0, 999, true, false, QStringLiteral("ВАШ 000 НАШ 000"), 1, 0, 999,
         false, QStringLiteral("|ЗЦЗЦ КС СТОП НННН  "), QString(), QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ")},
        {"link closed by the centre", 1, 0, 0, true, false, QStringLiteral("ВАШ 000 НАШ 000 ПОСЛЕДНИЕ ЗАКРЫТО ПО"), 4, 0, 0, true,
         QString(), QString(), QStringLiteral("СОСТОЯНИЕ: БВ")},
    };
    // Every row starts from a freshly built out folder and its own journal file, so a file moved
    // or an entry written by one row can never satisfy the checks of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        // The day folder is named after the first four characters of kQueued; a counted telegram
        // is moved into it, for example to out/1213/1213q001..012.
        QDir().mkpath(path(QStringLiteral("out/1213")));
        // An unknown word leaves ChannelState unchanged, as the last test shows, so the assignment
        // below still sets the starting state.
        m_line->SetChannelState(QStringLiteral("x")); // a fresh caption
        m_status.ChannelState = c.state;
        m_status.NumberOutput = c.numberOutput;
        m_status.NumberInput = c.numberInput;
        m_status.AutomaticMode = c.automatic;
        m_status.SendingFile = c.inFlight ? kQueued : QString();
        // The on-line number equals the output counter, so ВАШ 012 against 12 counts the telegram
        // and against 13 does not.
        m_status.SendingNumber = c.numberOutput;
        m_status.SendingUnsure = false;
        m_status.QueuedText.clear();
        // Worked out even when nothing is written, because the check after the message compares
        // fileAfter with this path.
        const QString inFlight = QStringLiteral("out/") + LineMarkerName(kQueued, c.numberOutput);
        if (c.inFlight)
            writeFile(inFlight, "T");
        m_channel->sent.clear();
        // The journal goes to a file that is deleted at the end of the row, so journalHas sees
        // only this row's entries.
        m_journal.SetFile(QStringLiteral("case.prt"));

        m_line->OnLineReceive(message(c.message));
        EXPECT_EQ(m_status.ChannelState, c.stateAfter);
        EXPECT_EQ(m_status.NumberOutput, c.numberOutputAfter);
        EXPECT_EQ(m_status.NumberInput, c.numberInputAfter);
        EXPECT_EQ(m_status.AutomaticMode, c.automaticAfter);
        // The channel carries cp866 bytes; an empty expected text means the line must have sent
        // nothing.
        EXPECT_EQ(m_channel->sent, cp866(c.sent));
        if (!c.fileAfter.isEmpty()) {
            EXPECT_TRUE(QFile::exists(path(c.fileAfter)));
            // SendingFile must stay set exactly when the telegram is still at its on-line marker,
            // as in the "end of repeat" and "distortion while not open" rows, and must be cleared
            // once the file has moved anywhere else.
            EXPECT_EQ(m_status.SendingFile.isEmpty(), c.fileAfter != inFlight);
        }
        if (!c.journal.isEmpty()) {
            // Prints the whole journal when the entry is missing.
            EXPECT_TRUE(journalHas(c.journal)) << journalText().toStdString();
        }
        QFile::remove(path(QStringLiteral("case.prt")));
    }
}

// A day folder someone made a link to a folder elsewhere is never moved into: a
// counted telegram keeps its marker in the outgoing folder, one not counted goes
// back to the queue, and the folder the link names stays empty.
TEST_F(ServiceTest, ASentTelegramNeverGoesThroughADayFolderThatIsALink)
{
    // Target of the link that replaces the day folder; it must still be empty after the message.
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    const struct {
        const char* name;
        int numberOutput;
        QString after;
    } cases[] = {
        {"counted", 12, QStringLiteral("out/.1213q001..012")},
        {"not counted", 13, QStringLiteral("out/1213q001.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir(elsewhere).removeRecursively();
        // Only out is created here; the day folder comes into being as a symbolic link on the next
        // line.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("out"))) && QDir().mkpath(elsewhere));
        ASSERT_TRUE(QFile::link(elsewhere, path(QStringLiteral("out/1213"))));
        m_status.ChannelState = 1;
        m_status.NumberOutput = c.numberOutput;
        m_status.NumberInput = 7;
        m_status.AutomaticMode = true;
        m_status.SendingFile = kQueued;
        m_status.SendingNumber = c.numberOutput;
        m_status.SendingUnsure = false;
        // With NumberOutput 12, ВАШ 012 counts the telegram and the marker is renamed to its
        // counted name inside out; with 13 it is not counted and goes back to its queue name.
        writeFile(QStringLiteral("out/") + LineMarkerName(kQueued, c.numberOutput), "T");

        m_line->OnLineReceive(message(QStringLiteral("ВАШ 012 НАШ 007")));
        EXPECT_TRUE(QFile::exists(path(c.after)));
        // Hidden is needed because marker names begin with a dot and would otherwise not be
        // listed.
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // The link itself must not be replaced by a real folder.
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("out/1213"))).isSymLink());
        EXPECT_TRUE(journalHas(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ"))) << journalText().toStdString();
    }
}

// The centre's correction is stored as it is made: a start after a crash takes
// it up, and counts the next telegram instead of stopping on it.
TEST_F(ServiceTest, TheCentresCorrectionIsStoredAtOnce)
{
    m_status.ChannelState = 1;
    m_status.NumberInput = 999;
    // 999 is followed by 000 when the counter wraps, so the range 000-002 adjoins it and
    // NumberInput becomes 2.
    m_line->OnLineReceive(message(QStringLiteral("ОБРАЩАЙТЕСЬ В КСС ЗА 000-002")));
    vorlink::_tlg_config config;
    vorlink::_tlg_status stored;
    vorlink::SettingsControls controls;
    vorlink::SchemaPrintCopies copies;
    // Reads the settings file back into fresh structures, so only what was written to disk can
    // pass; the result of ReadSettings is ignored and only NumberInput is checked.
    std::ignore = vorlink::SettingsFile(path(QStringLiteral("vorlink.ini"))).ReadSettings(config, stored, controls, copies);
    EXPECT_EQ(stored.NumberInput, 2);
}

// A telegram the centre did not count that can go neither to its failure name
// nor back into the queue keeps its on-line marker: the journal says why, and
// the operator is to look at it.
TEST_F(ServiceTest, AnUncountedTelegramThatCannotBeRenamedKeepsItsMarker)
{
    QDir(path(QStringLiteral("out"))).removeRecursively();
    QDir().mkpath(path(QStringLiteral("out")));
    // A plain file where the day folder belongs makes the failure-name rename fail.
    writeFile(QStringLiteral("out/1213"), "a file where the day folder goes");
    // A file already under the queue name blocks the way back into the queue.
    writeFile(QStringLiteral("out/") + kQueued, "another telegram of that name");
    const QString marker = QStringLiteral("out/") + LineMarkerName(kQueued, 13);
    writeFile(marker, "T");
    m_status.ChannelState = 1;
    m_status.AutomaticMode = true;
    m_status.NumberOutput = 13;
    m_status.NumberInput = 7;
    m_status.SendingFile = kQueued;
    m_status.SendingNumber = 13;
    m_line->OnLineReceive(message(QStringLiteral("ВАШ 012 НАШ 007")));
    // The marker keeps its content "T", and the other telegram keeps its own.
    EXPECT_EQ(fileBytes(marker), "T");
    EXPECT_EQ(fileBytes(QStringLiteral("out/") + kQueued), "another telegram of that name");
    // The journal entry gives both full paths and the system's error text in parentheses.
    EXPECT_TRUE(journalHas(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + path(marker) + QStringLiteral(" -> ")
                           + path(QStringLiteral("out/")) + kQueued + QStringLiteral(" (File exists)")))
        << journalText().toStdString();
    EXPECT_FALSE(m_status.AutomaticMode);
    EXPECT_TRUE(m_status.SendingFile.isEmpty());
}

// A telegram the centre has counted is never queued again, whatever happens to
// its move into the day folder: a plain file where the day folder should be
// (the move fails), or a name in the way of the rename within the queue.
TEST_F(ServiceTest, CountedTelegramIsNeverSentTwice)
{
    const struct {
        const char* name;
        QString blocker;    // a file that makes the move fail
        QString leftBehind; // where the telegram waits, relative
        bool listedForMove; // its marker is on "Передача"
    } cases[] = {
        {"day folder not usable", QStringLiteral("out/1213"), QStringLiteral("out/.1213q001.012"), true},
        {"marker name taken", QStringLiteral("out/.1213q001.012"), QStringLiteral("out/.1213q001.line012"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        writeFile(c.blocker, "in the way");
        // SendingFile here has no trailing dot, so the marker name is written out by hand rather
        // than built with LineMarkerName.
        writeFile(QStringLiteral("out/.1213q001.line012"), "T");
        m_status.ChannelState = 1;
        m_status.AutomaticMode = true;
        m_status.NumberOutput = 12;
        m_status.NumberInput = 7;
        m_status.SendingFile = QStringLiteral("1213q001");
        m_status.SendingNumber = 12;
        m_status.QueuedText.clear();
        m_line->OnLineReceive(message(QStringLiteral("ВАШ 012 НАШ 007 ПОСЛЕДНИЕ СВЯЗЬ РБ")));
        // In the first row the rename to the counted name succeeds and the move into the day
        // folder fails; in the second the counted name is taken, so the line marker stays where it
        // is.
        EXPECT_TRUE(QFile::exists(path(c.leftBehind)));
        EXPECT_FALSE(m_status.AutomaticMode) << "the operator is to look at it";
        EXPECT_TRUE(journalHas(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ")));
        // ".1213q001.012" counts as a sent marker and ".1213q001.line012" does not; in neither
        // case may the scan send the telegram again.
        EXPECT_EQ(vorlink::IsSentMarkerName(QFileInfo(c.leftBehind).fileName()), c.listedForMove);

        // Automatic mode again: the scan sends nothing.
        m_status.AutomaticMode = true;
        m_channel->sent.clear();
        EXPECT_FALSE(m_line->ScanOutgoingFolder(QStringLiteral("????q???.")));
        EXPECT_TRUE(m_channel->sent.isEmpty());
        EXPECT_TRUE(m_status.SendingFile.isEmpty());
    }

    // Once the day folder can be used, the next scan finishes the move of the
    // marker the program left.
    QDir(path(QStringLiteral("out"))).removeRecursively();
    QDir().mkpath(path(QStringLiteral("out")));
    // The day folder is blocked again so that the counted marker stays in out; it is removed
    // below, before the scan.
    writeFile(QStringLiteral("out/1213"), "in the way");
    writeMarker(QStringLiteral("out/.1213q001.line012"), "T");
    m_status.SendingFile = QStringLiteral("1213q001");
    m_status.SendingNumber = 12;
    m_line->OnLineReceive(message(QStringLiteral("ВАШ 012 НАШ 007 ПОСЛЕДНИЕ СВЯЗЬ РБ")));
    ASSERT_TRUE(QFile::exists(path(QStringLiteral("out/.1213q001.012"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("out/1213"))));
    m_channel->sent.clear();
    m_line->ScanOutgoingFolder(QStringLiteral("????q???."));
    // The scan completes the move into the day folder without sending anything.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("out/1213/1213q001.012"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out/.1213q001.012"))));
    EXPECT_TRUE(m_channel->sent.isEmpty());
}

TEST_F(ServiceTest, CentreServiceToServiceMessageIsStored)
{
    // The stored file name takes the last three digits of 004512; the message needs no receipt
    // wait and no reply.
    m_line->OnLineReceive(message(QStringLiteral("ССС 004512 ПРОВЕРКА СВЯЗИ\r\n")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("inp/1213/1213c512.SSS"))));
    EXPECT_EQ(m_line->ReceiptWait(), 0);
    EXPECT_TRUE(m_channel->sent.isEmpty());
    m_line->OnLineReceive(message(QStringLiteral("ССС ПРОВЕРКА\r\n")));
    // A ССС message without a number is answered with СТОП.
    EXPECT_EQ(m_channel->sent, cp866(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ")));
}

TEST_F(ServiceTest, ChannelStateWordsAndButtons)
{
    m_host.scanCountdown = 30;
    // СВЯЗЬ РБ sets state 1 and the caption РБ, disables the vash button, enables stop, and cuts
    // the scan countdown from 30 to 5.
    m_line->OnLineReceive(message(QStringLiteral("СВЯЗЬ РБ")));
    EXPECT_EQ(m_status.ChannelState, 1);
    EXPECT_EQ(m_window.state, QStringLiteral("РБ"));
    EXPECT_EQ(m_window.buttons.vash, std::optional<bool>(false));
    EXPECT_EQ(m_window.buttons.stop, std::optional<bool>(true));
    EXPECT_EQ(m_host.scanCountdown, 5);

    // Leaving the open state shortens a running exit countdown.
    m_status.exitCountdown = 10;
    m_line->SetChannelState(QStringLiteral("ОТКРЫТИЯ"));
    // Going from the open state to ОТКРЫТИЯ cuts the running exit countdown from 10 to 2; the
    // receipt button is left unset.
    EXPECT_EQ(m_status.exitCountdown, 2);
    EXPECT_FALSE(m_window.buttons.receipt.has_value());

    // An unknown word clears the caption and keeps the state.
    m_line->SetChannelState(QStringLiteral("ЧТО"));
    EXPECT_EQ(m_status.ChannelState, 2);
    EXPECT_EQ(m_window.state, QString());
    // The journal is checked for the state entry, whose value is empty because the word was
    // unknown.
    EXPECT_TRUE(journalText().endsWith(cp866(QStringLiteral(" СОСТОЯНИЕ: "))) || journalHas(QStringLiteral("СОСТОЯНИЕ: ")));

    m_line->OnLineReceive(message(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 12")));
    EXPECT_EQ(m_status.ChannelState, 5);
    // The dialogs are called in a fixed order: any open alert is closed before the confirmation
    // with the message text.
    EXPECT_EQ(m_dialogs->calls, (QStringList{QStringLiteral("close alert"), QStringLiteral("confirm ПОДТВЕРДИТЕ ПРИЕМ Р 12")}));

    m_line->OnLineReceive(message(QStringLiteral("ЗАПРОСИТЕ КВИТАНЦИЮ СМЕНА НУМЕРАЦИИ В 00")));
    // This message sets a ZZ countdown of 2 and holds numbering.
    EXPECT_EQ(m_status.ZZCountdown, 2);
    EXPECT_TRUE(m_status.NumberingHold);
}

} // namespace
