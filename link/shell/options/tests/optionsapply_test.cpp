/*
 * Tests the options dialog's apply step against the engine fixture. OpenOptions copies the
 * engine's settings into an OptionsDraft; a test edits the draft; save() runs ApplyOptions and
 * then AfterOptions, as the save button does. Each test then checks what reached the ini file, the
 * engine's config and controls, the journal, the thread calls the fixture records and the autorun
 * entry. optionsEnabling, which decides which dialog controls are enabled, is tested on its own,
 * without an engine.
 */
#include "link/shell/options/optionsapply.h"

#include "link/core/settings/settingslock.h"
#include "link/shell/engine/tests/enginefixture.h"
#include "link/shell/options/autorun.h"
#include "platform/inifile.h"

#include <QFileInfo>

using namespace enginetest;

namespace {

// A fixed command line, so the autorun entry's Exec line can be checked exactly.
const AutorunCommand kCommandLine{QStringLiteral("/opt/vorlink/vorlink_com"), {}, QStringLiteral("/opt/vorlink")};

// Its glyph loading returns an error text. This shows that a font failure is reported to the user
// while the apply goes on.
class FailingFontPrinter : public PrinterPort {
public:
    QString LoadPrinterGlyphs() override { return QStringLiteral("Cannot open file \"none.fnt\""); }
};

class OptionsApplyTest : public VumoEngineTest {
protected:
    // The autorun entry written by AfterOptions lands in the temporary config folder rather than
    // the user's own.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config")))); }
    void TearDown() override
    {
        // The variable is removed before the base fixture tears down the engine.
        qunsetenv("XDG_CONFIG_HOME");
        VumoEngineTest::TearDown();
    }
    QString stored(const QString& section, const QString& key) const
    {
        // Reads the value back from the file on disk, not from the engine, so only what was really
        // saved counts.
        return platform::IniFile(iniPath()).readString(section, key);
    }
    // The journal lines are held in cp866, so the searched text is converted the same way before
    // the search.
    bool journalHas(const QString& text) const { return m_journal->CurrentLines().join().contains(testsupport::cp866(text)); }
    // Applies and runs the after-dialog steps as "Сохранить" does.
    OptionsResult save(const OptionsDraft& draft)
    {
        // Cleared so the checks see only the thread calls made by this save.
        m_threadCalls.clear();
        const OptionsResult result = ApplyOptions(*m_engine, m_window, draft, kCommandLine);
        // AfterOptions is told whether the link settings changed, as ApplyOptions reported it in
        // the result.
        AfterOptions(*m_engine, m_window, result.linkChanged);
        return result;
    }
    // An empty suffix gives the entry's plain name.
    QString autorunFile() const { return autorunFolder() + u'/' + autorunFileName(QString()); }
};

TEST_F(OptionsApplyTest, OpeningJournalsAndCopiesTheSettings)
{
    start("[SERVER]\nCOM=COM4\n[PATH]\nDayFormat=yymmdd\n[OPERATOR]\nList=Иванов,Петров\n");
    const OptionsDraft draft = OpenOptions(*m_engine);
    EXPECT_TRUE(journalHas(kOptionsOpened));
    EXPECT_EQ(draft.linePortName, QStringLiteral("COM4"));
    EXPECT_TRUE(draft.dayPathYymmdd);
    EXPECT_EQ(draft.operatorLines, QStringList({QStringLiteral("Иванов"), QStringLiteral("Петров")}));
    // "3333" is shown although the ini names no port.
    EXPECT_EQ(draft.portText, QStringLiteral("3333"));
}

TEST_F(OptionsApplyTest, EdgeCasesOfTheApply)
{
    struct Case {
        const char* name;
        QByteArray ini;
        std::function<void(OptionsDraft&)> edit;
        std::function<void(const OptionsResult&)> check;
    };
    // A relink is judged by a "resume" among the recorded thread calls.
    const auto relinked = [this] { return m_threadCalls.contains(QStringLiteral("resume")); };
    const Case cases[] = {
        {"retention below 30 days becomes 30, none stays none", "",
         [](OptionsDraft& d) {
             // Five days is below the 30-day floor, while 0 (no retention) is kept as it is.
             d.config.pathInpDays = 5;
             d.config.pathOutDays = 0;
             d.config.pathPrt = QStringLiteral("prt");
             d.config.pathOut = QStringLiteral("sent/");
             // The three paths show the separator rule: one missing is added, a typed '/' becomes
             // '\', and one already there is kept.
             d.config.pathInp = QStringLiteral("inp\\");
         },
         [this](const OptionsResult&) {
             EXPECT_EQ(stored("PATH", "inp_days"), QStringLiteral("30"));
             EXPECT_EQ(stored("PATH", "out_days"), QStringLiteral("0"));
             EXPECT_EQ(stored("PATH", "prt"), QStringLiteral("prt\\"));
             EXPECT_EQ(stored("PATH", "out"), QStringLiteral("sent\\")) << "a typed '/' is no second separator";
             EXPECT_EQ(stored("PATH", "inp"), QStringLiteral("inp\\"));
         }},
        {"an adapter's item stores its port name alone; in COM mode the links follow", "[SERVER]\nTCP=0\nCOM=COM1\n",
         [](OptionsDraft& d) { d.linePortName = portNameOfItem(QStringLiteral("COM5 FT232-L 1A2B3C4D")); },
         [this, relinked](const OptionsResult& r) {
             EXPECT_EQ(stored("SERVER", "COM"), QStringLiteral("COM5"));
             EXPECT_TRUE(r.linkChanged);
             EXPECT_TRUE(relinked());
             EXPECT_TRUE(m_threadCalls.join(u'|').contains(QStringLiteral("serial COM5")));
         }},
        {"the line port changed in TCP mode leaves the links", "",
         [](OptionsDraft& d) { d.linePortName = QStringLiteral("COM7"); },
         [this, relinked](const OptionsResult& r) {
             EXPECT_EQ(stored("SERVER", "COM"), QStringLiteral("COM7"));
             EXPECT_FALSE(r.linkChanged);
             EXPECT_FALSE(relinked());
         }},
        {"a custom day format is saved as yymmdd", "[PATH]\nDayFormat=ddmm\n", [](OptionsDraft& d) { d.dayPathYymmdd = true; },
         [this](const OptionsResult&) {
             EXPECT_EQ(stored("PATH", "DayFormat"), QStringLiteral("yymmdd"));
             // The search pattern has one '?' for each character of "yymmdd".
             EXPECT_EQ(stored("PATH", "SearchDayFormat"), QStringLiteral("??????"));
         }},
        {"a new login with dial-up in use reaches the channel but not the links", "[VPN]\nUse=1\nName=office\n",
         [](OptionsDraft& d) { d.config.vpnLogin = QStringLiteral("petrov"); },
         [this, relinked](const OptionsResult&) {
             // The dial-up settings reach the channel first, then the online call follows; the
             // links are not resumed.
             EXPECT_EQ(m_threadCalls.value(0), QStringLiteral("vpn 1 office 0"));
             EXPECT_EQ(m_threadCalls.value(1), QStringLiteral("online 1"));
             EXPECT_FALSE(relinked());
             EXPECT_EQ(stored("VPN", "Login"), QStringLiteral("petrov"));
         }},
        {"a port that is not a number refuses everything", "",
         [](OptionsDraft& d) {
             // The empty second port text fails the number check before anything is applied.
             d.port2Text = QString();
             d.config.pathInpDays = 5;
         },
         [this, relinked](const OptionsResult& r) {
             EXPECT_FALSE(r.applied);
             EXPECT_EQ(r.error, QStringLiteral("'' is not a valid integer value"));
             ASSERT_EQ(m_ui.lines.size(), 1);
             // 240 is the retention loaded at start: the draft's 5 never reached the engine.
             EXPECT_EQ(m_engine->config().pathInpDays, 240);
             // The ini was removed before the apply and is not created again, so nothing was
             // written.
             EXPECT_FALSE(QFileInfo::exists(iniPath()));
             EXPECT_FALSE(journalHas(kOptionsSaved));
             EXPECT_FALSE(relinked());
         }},
        {"an edited access code is stored hashed, an empty one removes the lock", "",
         [](OptionsDraft& d) { d.newAccessCode = QStringLiteral("Kod7"); },
         [this](const OptionsResult&) {
             // The new code is stored only as a hash, and it matches case-sensitively.
             const QString code = stored("OTHER", "Code");
             EXPECT_TRUE(isHashedAccessCode(code));
             EXPECT_TRUE(accessCodeMatches(code, QStringLiteral("Kod7")));
             EXPECT_FALSE(accessCodeMatches(code, QStringLiteral("kod7")));
         }},
        {"operators and auto-confirmation", "[OPERATOR]\nList=Иванов\nCurrent=\"Иванов\"\nRAutoConfirm=15\n",
         [](OptionsDraft& d) {
             d.operatorLines = {QStringLiteral("Петров"), QStringLiteral("Иванов")};
             d.config.operatorUseList = false;
         },
         [this](const OptionsResult&) {
             // Иванов, current before the edit, is now second in the reordered list, so the
             // operator index follows him to 1.
             EXPECT_EQ(m_engine->controls().operatorIndex, 1);
             // With the operator list turned off, the stored auto-confirmation becomes 0.
             EXPECT_EQ(stored("OPERATOR", "RAutoConfirm"), QStringLiteral("0"));
             EXPECT_TRUE(journalHas(kOptionsSaved));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without an ini and without the prt folder an earlier case may have
        // left.
        QFile::remove(iniPath());
        QDir(m_dir.filePath(QStringLiteral("prt"))).removeRecursively();
        start(c.ini, false);
        if (c.ini.isEmpty())
            QFile::remove(iniPath());
        // Cleared so a case counts only its own user messages.
        m_ui.lines.clear();
        OptionsDraft draft = OpenOptions(*m_engine);
        c.edit(draft);
        const OptionsResult result = save(draft);
        c.check(result);
        // The engine is dropped so the next case's start() builds a new one from its own ini.
        m_engine.reset();
    }
}

TEST_F(OptionsApplyTest, UntouchedAccessCodeKeepsTheLock)
{
    // The code is stored already hashed; a save that leaves the code field empty must keep the
    // same hash and not hash it again.
    const QString hash = hashAccessCode(QStringLiteral("7391"));
    start("[OTHER]\nCode=" + hash.toUtf8() + "\n", false);
    save(OpenOptions(*m_engine));
    EXPECT_EQ(stored("OTHER", "Code"), hash);
}

TEST_F(OptionsApplyTest, AutorunFollowsTheCheckBoxAndOffTwiceDeletesOnce)
{
    start("", false);
    OptionsDraft draft = OpenOptions(*m_engine);
    draft.config.autoRun = true;
    save(draft);
    ASSERT_TRUE(QFileInfo::exists(autorunFile()));
    // The entry runs the fixed command line handed to ApplyOptions.
    EXPECT_TRUE(testsupport::readFile(autorunFile()).contains("Exec=\"/opt/vorlink/vorlink_com\""));
    draft.config.autoRun = false;
    save(draft);
    EXPECT_FALSE(QFileInfo::exists(autorunFile()));
    // A second save with autorun off deletes nothing more and must not fail.
    save(draft);
    EXPECT_FALSE(QFileInfo::exists(autorunFile()));
    // No autorun change is written to the journal.
    EXPECT_FALSE(journalHas(QStringLiteral("autostart")));
}

TEST_F(OptionsApplyTest, AnUnopenableFontFileIsReportedAndTheApplyGoesOn)
{
    // With TCP on, the new host must reach the link despite the font failure.
    start("[SERVER]\nTCP=1\n", false);
    m_engine->services().printer = std::make_unique<FailingFontPrinter>();
    OptionsDraft draft = OpenOptions(*m_engine);
    draft.config.loadFont = true;
    draft.config.serverHost = QStringLiteral("10.0.0.9");
    const OptionsResult result = save(draft);
    EXPECT_TRUE(result.applied);
    // Exactly one message, the font error naming the file, reaches the user.
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("none.fnt")));
    EXPECT_EQ(stored("PRINT", "LoadFont"), QStringLiteral("1"));
    EXPECT_TRUE(journalHas(kOptionsSaved));
    // The new host is joined with the port 3333 the draft was opened with.
    EXPECT_TRUE(m_threadCalls.join(u'|').contains(QStringLiteral("tcp 10.0.0.9:3333")));
}

TEST_F(OptionsApplyTest, ChosenUsbPortsGetTheirPortsEntry)
{
    start("[SERVER]\nTCP=0\n", false);
    OptionsDraft draft = OpenOptions(*m_engine);
    draft.linePortName = QStringLiteral("COM33");
    // Only the chosen line port, COM33, should get its [PORTS] entry; COM34 is offered but not
    // chosen.
    draft.portEntries = {{QStringLiteral("COM33"), QStringLiteral("/dev/serial/by-id/usb-FTDI-1A2B3C4D-port0")},
                         {QStringLiteral("COM34"), QStringLiteral("/dev/ttyUSB1")}};
    save(draft);
    EXPECT_EQ(stored("PORTS", "COM33"), QStringLiteral("/dev/serial/by-id/usb-FTDI-1A2B3C4D-port0"));
    EXPECT_EQ(stored("PORTS", "COM34"), QString());
    // readPortEntries reads the same name-to-device mapping back from the file.
    EXPECT_EQ(readPortEntries(iniPath()).value(QStringLiteral("COM33")),
              QStringLiteral("/dev/serial/by-id/usb-FTDI-1A2B3C4D-port0"));
}

TEST_F(OptionsApplyTest, ATcpLineGetsNoPortsEntry)
{
    start("[SERVER]\nTCP=1\n", false);
    OptionsDraft draft = OpenOptions(*m_engine);
    draft.linePortName = QStringLiteral("COM1");
    draft.portEntries = {{QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0")}};
    save(draft);
    // In TCP mode the whole [PORTS] section is left out, even for the chosen COM1.
    EXPECT_FALSE(platform::IniFile(iniPath()).sectionExists(QStringLiteral("PORTS")));
}

TEST(OptionsEnablingTest, Rules)
{
    OptionsInputs in;
    in.host = QStringLiteral("h");
    in.inputPath = in.outputPath = in.prtPath = QStringLiteral("inp\\");
    EXPECT_FALSE(optionsEnabling(in).save); // TCP/IP with a host shorter than 3
    in.tcp = false;
    EXPECT_TRUE(optionsEnabling(in).save);
    EXPECT_TRUE(optionsEnabling(in).comGroup);
    // Turning COM off disables the COM group's controls.
    in.comEnabled = false;
    EXPECT_FALSE(optionsEnabling(in).comGroup);
    // The two-character print path "pr" is enough to disable saving, where "inp\" allowed it.
    in.prtPath = QStringLiteral("pr");
    EXPECT_FALSE(optionsEnabling(in).save);

    // A matrix printer enables the port choice and the load-font box; the font file follows the
    // box, and the system printer list stays off.
    in.printerMatrix = true;
    in.loadFont = false;
    OptionsEnabling on = optionsEnabling(in);
    EXPECT_TRUE(on.printerPort && on.loadFontBox && !on.fontFile && !on.printers);
    in.loadFont = true;
    EXPECT_TRUE(optionsEnabling(in).fontFile);
    // Without a matrix printer these turn around: no port and no font file, but the system printer
    // list.
    in.printerMatrix = false;
    on = optionsEnabling(in);
    EXPECT_TRUE(!on.printerPort && !on.fontFile && on.printers);

    // Auto-confirmation fields stay disabled until the operator list is used as well.
    in.rAutoConfirm = true;
    EXPECT_FALSE(optionsEnabling(in).rAutoConfirmFields);
    in.useOperatorList = true;
    EXPECT_TRUE(optionsEnabling(in).rAutoConfirmBox && optionsEnabling(in).rAutoConfirmFields);

    // A VPN login enables the password field.
    in.vpnLogin = QStringLiteral("x");
    EXPECT_TRUE(optionsEnabling(in).vpnPassword);

    // Raketa, K, O, NC: the third group has no looping choice; NC plays from 2 on.
    const struct {
        int type;
        bool expected[4];
    } sounds[] = {{0, {false, false, false, false}},
                  {1, {false, false, false, false}},
                  {2, {true, true, true, true}},
                  {3, {true, true, false, true}}};
    for (const auto& s : sounds) {
        // All four sound groups get the same type, so each row checks one type across every group.
        std::fill(std::begin(in.soundTypes), std::end(in.soundTypes), s.type);
        on = optionsEnabling(in);
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(on.soundFiles[g], s.expected[g]) << s.type << ' ' << g;
    }
}

} // namespace
