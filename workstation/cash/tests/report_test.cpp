/*
 * Tests the cash report's XML tree and report pipeline. CXML builds elements from dotted paths and
 * writes them as CR LF lines under an encoding declaration, translating text to the declared code
 * page when asked. Element and value lists refuse a node that already has an owner. CReportEntity
 * runs a loader and hands the tree it returns to a saver, and the saver helpers read attribute
 * values as text, integer or number, logging misses to an ILogger.
 */
#include "workstation/cash/report/report.h"

#include "platform/codepage.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

using namespace workstation;

namespace {

// Keeps each logged line in order, so a test can compare the exact sequence of messages a miss
// produces.
class RecordingLogger : public ILogger {
public:
    void Log(const QString& text) override { lines << text; }
    QStringList lines;
};

// Tree text is held as 1251 bytes, so Cyrillic literals go through this before being stored or
// compared.
QByteArray win(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp1251);
}

// The buffer starts non-empty, yet no expected text keeps "old text", so Write replaces the buffer
// and returns 1; recode 1 asks for translation to the declared encoding.
QByteArray written(CXML& xml, int recode = 1)
{
    QByteArray buffer = "old text";
    EXPECT_EQ(xml.Write(buffer, recode), 1);
    return buffer;
}

// A fresh document declares CP866, which Encoding() reports as 0.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"CP866\" ?>\r\n";

} // namespace

TEST(CashXml, FreshDocumentIsTheDeclarationLine)
{
    CXML xml;
    EXPECT_EQ(written(xml).toHex(), kDeclaration.toHex());
    EXPECT_EQ(xml.Encoding(), 0);
    EXPECT_EQ(xml.TextEncoding(), 0);
}

// Each of & < > " ' in a value or a text is escaped, so the document stays well formed.
TEST(CashXml, ElementsAreWrittenEscapedOneLineEach)
{
    CXML xml;
    // The dotted path makes mc12 with head under it; head has no children, so it closes itself on
    // one line, and a value added without text is written as empty.
    CElement* head = xml.AddElement("mc12.head");
    head->AddValue("name", win(u"Касса <1> & \"A\" 'B'"_qs));
    head->AddValue("empty");
    xml.AddElement("note")->SetText("a<b>c&d\"e'f");
    xml.AddElement("bare");
    const QByteArray expected = kDeclaration + "<mc12>\r\n" + "<head name=\""
        + win(u"Касса &lt;1&gt; &amp; &quot;A&quot; &apos;B&apos;"_qs) + "\" empty=\"\" />\r\n"
        + "</mc12>\r\n"
          "<note>a&lt;b&gt;c&amp;d&quot;e&apos;f</note>\r\n"
          "<bare />\r\n";
    // The tree holds 1251 text under an 866 declaration; with both at 866 nothing is translated.
    EXPECT_EQ(written(xml).toHex(), expected.toHex());
}

TEST(CashXml, DeclaredWinTranslatesFrom866AndStopsAtAnUnmappableByte)
{
    CXML xml;
    // WIN is code page 2, so on writing the held 866 bytes are translated to 1251.
    ASSERT_EQ(xml.SetEncoding("WIN"), 1);
    // 866 "Ка" then a pseudo-graphic byte then "сса"
    xml.AddElement("r")->AddValue("v", QByteArray::fromHex("8aa0c4e1e1a0"));
    const QByteArray text = written(xml);
    const QByteArray expected
        = QByteArray("<?xml version=\"1.0\" encoding=\"WIN\" ?>\r\n<r v=\"") + QByteArray::fromHex("cae000f1f1e0") + "\" />\r\n";
    EXPECT_EQ(text.toHex(), expected.toHex());
    // The unmappable byte is written as a zero byte, so the text read as a C string ends there.
    EXPECT_EQ(QByteArray(text.constData()), expected.left(expected.indexOf('\0')));
    EXPECT_EQ(xml.Encoding(), 2);
    // Without recoding the bytes stay as held.
    EXPECT_EQ(written(xml, 0).mid(written(xml, 0).indexOf("v=\"") + 3, 6).toHex(), "8aa0c4e1e1a0");
}

TEST(CashXml, EncodingNamesAreExactAndDeclared)
{
    CXML xml;
    // Names match case-sensitively: a refused name returns 0 and leaves the CP866 declaration in
    // place.
    EXPECT_EQ(xml.SetEncoding("koi8-r"), 0);
    EXPECT_EQ(xml.FindValue("encoding")->Value(), "CP866");
    EXPECT_EQ(xml.Encoding(), 0);
    EXPECT_EQ(xml.SetEncoding("KOI8-R"), 1);
    EXPECT_EQ(xml.FindValue("encoding")->Value(), "KOI8-R");
    // Changing the encoding rewrites the declared value rather than adding one, so the document
    // still has two values.
    EXPECT_EQ(xml.Values().Count(), 2);
    EXPECT_EQ(xml.Encoding(), 1);
    EXPECT_EQ(xml.SetTextEncoding("Win"), 0);
    EXPECT_EQ(xml.TextEncoding(), 0);

    // 0 stands for 866, 1 for KOI8-R, 2 for 1251 and -1 for an unknown name; only the spellings
    // listed are known, e.g. "windows-1251" but not "Windows-1251".
    const std::pair<const char*, int> names[] = {
        {"CP-866", 0}, {"KOI8-R", 1},       {"CP1251", 2}, {"DOS", 0},  {"866", 0},    {"CP866", 0}, {"WIN", 2},
        {"1251", 2},   {"windows-1251", 2}, {"KOI8R", 1},  {"KOI8", 1}, {"cp866", -1}, {"", -1},     {"Windows-1251", -1},
    };
    for (const auto& [name, number] : names)
        EXPECT_EQ(CodePageNumber(name), number) << name;
}

TEST(CashXml, AddAlwaysAddsAndFindTakesTheFirstPath)
{
    CXML xml;
    CElement* first = xml.AddElement("mc12.head");
    // Each AddElement builds its whole path anew, so two calls give two mc12 elements with one
    // head each.
    CElement* second = xml.AddElement("mc12.head");
    ASSERT_NE(first, second);
    EXPECT_EQ(xml.Children().Count(), 2);
    EXPECT_EQ(xml.Children().Item(0)->Children().Count(), 1);
    EXPECT_EQ(xml.FindElement("mc12.head"), first);
    EXPECT_EQ(first->Parent(), xml.FindElement("mc12"));

    xml.AddElement("other.deep");
    // Paths are walked from the root, so a last part alone or a wrong middle part finds nothing.
    EXPECT_EQ(xml.FindElement("missing.deep"), nullptr);
    EXPECT_EQ(xml.FindElement("deep"), nullptr);
    EXPECT_EQ(xml.FindElement("mc12.nothing"), nullptr);

    first->AddValue("a", "1");
    first->AddValue("a", "2");
    EXPECT_EQ(first->FindValue("a")->Value(), "1");
    EXPECT_EQ(first->Values().Count(), 2);
}

TEST(CashXml, ANodeAlreadyInAListIsRefused)
{
    CXML xml;
    CElement* node = xml.AddElement("a");
    CElement* other = xml.AddElement("b");
    // The node is already owned by its list; this pointer must be released before scope ends, as
    // is done below, or the node would be deleted twice.
    std::unique_ptr<CElement> alias(node);
    EXPECT_EQ(other->Children().Append(alias), 0);
    EXPECT_EQ(xml.Children().Append(alias), 0);
    EXPECT_EQ(alias.release(), node); // refused: still owned by its first list
    EXPECT_EQ(other->Children().Count(), 0);
    EXPECT_EQ(xml.Children().Count(), 2);

    // An empty pointer is refused too; a fresh node is taken, Append returns 1 and moves it out,
    // leaving the pointer null.
    std::unique_ptr<CElement> empty;
    EXPECT_EQ(xml.Children().Append(empty), 0);
    auto fresh = std::make_unique<CElement>("c", other);
    EXPECT_EQ(other->Children().Append(fresh), 1);
    EXPECT_EQ(fresh, nullptr);
    EXPECT_EQ(other->Children().Count(), 1);
}

namespace {

// Each Load adds a body numbered by the count of loads so far, so the saver's text shows which
// load it saved; with fail set the tree is built but null is returned.
class FakeLoader : public CReportLoaderEntity {
public:
    CXML* Load() override
    {
        ++loads;
        CXML* tree = CReportLoaderEntity::Load();
        tree->AddElement("body")->AddValue("n", QByteArray::number(loads));
        return fail ? nullptr : tree;
    }
    bool fail = false;
    int loads = 0;
};

class FakeSaver : public CReportSaverToString {
public:
    void Save(CElement* tree) override { m_text += GetValue(tree->FindElement("body"), "n"); }
};

} // namespace

TEST(CashReport, RunSavesOnlyALoadedTreeAndEachLoadStartsAfresh)
{
    FakeLoader loader;
    FakeSaver saver;
    CReportEntity(&loader, &saver).Run();
    CReportEntity(&loader, &saver).Run();
    EXPECT_EQ(saver.GetText(), "12");
    // A direct load holds only its own body and the two declaration values, so nothing carries
    // over between loads.
    CXML* tree = loader.Load();
    EXPECT_EQ(tree->Children().Count(), 1);
    EXPECT_EQ(tree->Values().Count(), 2);

    loader.fail = true;
    // A null tree is not saved, so the text stays "12"; runs with a null loader or saver are only
    // checked to return.
    CReportEntity(&loader, &saver).Run();
    EXPECT_EQ(saver.GetText(), "12");
    CReportEntity(nullptr, &saver).Run();
    CReportEntity(&loader, nullptr).Run();
}

TEST(CashReport, ValuesReadAsTextIntegerAndNumber)
{
    RecordingLogger logger;
    CReportSaverEntity saver(&logger);
    CXML xml;
    CElement* row = xml.AddElement("row");
    const QByteArray longText(150, '7');
    struct Case {
        QByteArray text;
        int32_t integer;
        double number;
    };
    // Integers take the leading digits and clamp, so "7x" gives 7 and 99999999999 gives INT32_MAX,
    // while numbers need the whole text, so "7x" gives 0.0.
    const Case cases[] = {
        {"2", 2, 2.0},
        {"", 0, 0.0},
        {"7x", 7, 0.0},
        {"12.50", 12, 12.5},
        {"1234.560000", 1234, 1234.56},
        {"  -45", -45, -45.0},
        {"+8", 8, 8.0},
        {"abc", 0, 0.0},
        {"99999999999", INT32_MAX, 99999999999.0},
        {"0." + longText, 0, 0.7777777777777777},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        row->AddValue("v" + QByteArray::number(qulonglong(i)), cases[i].text);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QByteArray name = "v" + QByteArray::number(qulonglong(i));
        SCOPED_TRACE(cases[i].text.toStdString());
        EXPECT_EQ(saver.GetValue(row, name), cases[i].text);
        EXPECT_EQ(saver.GetIntValue(row, name), cases[i].integer);
        EXPECT_NEAR(saver.GetFloatValue(row, name), cases[i].number, 1e-9);
    }
    EXPECT_TRUE(logger.lines.isEmpty());

    const QByteArray longName(120, 'n');
    row->AddValue(longName, "5");
    EXPECT_EQ(saver.GetIntValue(row, longName), 5);

    EXPECT_EQ(saver.GetValue(row, win(u"нет"_qs)), "");
    EXPECT_EQ(saver.GetFloatValue(row, "none"), 0.0);
    // Each miss logs two lines, the message and then the missing name, the 1251 bytes of "нет"
    // coming back as Unicode.
    EXPECT_EQ(logger.lines,
              (QStringList{u"Не удалось найти значение"_qs, u"нет"_qs, u"Не удалось найти значение"_qs, u"none"_qs}));
    // Without a logger a miss still reads as 0.
    CReportSaverEntity silent;
    EXPECT_EQ(silent.GetIntValue(row, "none"), 0);
}
