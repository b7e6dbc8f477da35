/*
 * Checks the command-template functions on worked cases. BuildCommandData lays INT and CHAR items
 * into a payload. ParseCommandData turns a template into named fields at running offsets, which
 * ReadCommandData fills from an answer packet. SubstituteVariables replaces %name% references in a
 * single pass. Each table case runs on fresh variables, and every failure message carries the
 * template.
 */
#include "workstation/core/modulescripts/commandtemplate.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// Expected bytes are written as hex, and comparisons are made on hex, so a mismatch prints
// readably.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(BuildCommandData, LaysItemsOutByTheGrammar)
{
    struct Case {
        const char* dataTemplate;
        QByteArray payload;
    };
    // Each payload is what the template must yield byte for byte. An INT gives four bytes and a
    // CHAR[n] exactly n, padded with zeros or cut short. A malformed item adds nothing, while an
    // item whose value is unusable still takes its width in zeros.
    const Case cases[] = {
        {"INT 5;CHAR[4] 'AB'", hex("0500000041420000")},
        {"  int 7 ; char [3]\"xy'  ", hex("07000000787900")},
        {"CHAR[2] 'ABCD'", hex("4142")},
        {"INT -5", hex("00000000")},        // a sign is no digit
        {"INT %A%", hex("00000000")},       // nor is a variable
        {"CHAR 4 'AB'", QByteArray()},      // no "["
        {"CHAR[0] 'AB'", QByteArray()},     // width 0
        {"CHAR[3] nothing", hex("000000")}, // neither quote nor variable
        {"INT 1\r\nINT 2", hex("0100000002000000")},
        {"INT 99999999999", hex("ffffff7f")}, // saturated, never wrapped
        {"CHAR[2] 'Жу'", hex("c6f3")},        // code page 1251
    };
    for (const Case& c : cases) {
        // Fresh variables per case, so a reference in one case cannot leave a variable behind for
        // the next.
        ScriptVariables variables;
        EXPECT_EQ(BuildCommandData(QString::fromUtf8(c.dataTemplate), variables).toHex(), c.payload.toHex()) << c.dataTemplate;
    }
}

TEST(BuildCommandData, VariableReferencesReadAndCreateTheirVariables)
{
    // Set under a lower-case name and referred to below as %Acc%, so lookups must ignore case.
    ScriptVariables variables;
    variables.Set(QStringLiteral("acc"), QStringLiteral("12"));
    // Four bytes hold "12" padded with zeros and three zero bytes stand for the unset variable,
    // seven in all.
    EXPECT_EQ(BuildCommandData(QStringLiteral("CHAR[4] %Acc%;CHAR[3] %UNSET%"), variables).toHex(),
              hex("31320000000000").toHex());
    // Referring to an unset variable creates it, with an empty value.
    EXPECT_TRUE(variables.Contains(QStringLiteral("unset")));
    EXPECT_EQ(variables.Get(QStringLiteral("UNSET")), QString());
}

TEST(BuildCommandData, HugeWidthsStayBounded)
{
    ScriptVariables variables;
    // A width far past int range is clamped to kMaxTemplateWidth instead of being used as given.
    const QByteArray payload = BuildCommandData(QStringLiteral("CHAR[99999999999] 'A'"), variables);
    EXPECT_EQ(payload.size(), kMaxTemplateWidth);
}

// Builds an answer whose payload, from byte 20, fits the template "INT A; CHAR[10] B; INT C": A at
// 20..23, B at 24..33 and C at 34..37. Letters fill everything else, so a misplaced read shows up.
std::vector<unsigned char> answer(int length)
{
    std::vector<unsigned char> packet(length, 0);
    for (int i = 20; i < length; ++i)
        packet[i] = static_cast<unsigned char>('a' + (i - 20) % 26);
    packet[20] = 7; // A = 7
    packet[21] = packet[22] = packet[23] = 0;
    // The zero at 33 ends B after nine bytes, 24..32, which hold letters 4..12 of the cycle,
    // giving "efghijklm".
    packet[33] = 0; // B ends inside its field
    packet[34] = 0xfe;
    // For a 37-byte packet the last index falls back to 36, so nothing is written past the end and
    // C's last byte is missing.
    packet[35] = packet[36] = packet[37 < length ? 37 : 36] = 0xff; // C = -2
    return packet;
}

TEST(ParseCommandData, FieldsFollowEachOtherFromThePayload)
{
    std::vector<COMMAND_DATA> fields = ParseCommandData(QStringLiteral("INT %a%;CHAR[10] %B%;\r\nINT %C%"));
    ASSERT_EQ(fields.size(), 3U);
    EXPECT_EQ(fields[1].kind, COMMAND_DATA::Char);
    EXPECT_EQ(fields[1].offset, 4);
    EXPECT_EQ(fields[1].size, 10);
    EXPECT_EQ(fields[2].offset, 14);
    EXPECT_EQ(fields[0].name, QStringLiteral("A"));
    // 4 + 10 + 4 = 18 payload bytes. The trailing ";" and the CR LF add no field.
    EXPECT_EQ(CommandDataSize(fields), 18);

    // 20 header bytes plus 18 payload bytes make 38, exactly long enough.
    std::vector<unsigned char> full = answer(38);
    ASSERT_TRUE(ReadCommandData(fields, full.data(), int(full.size())));
    EXPECT_EQ(fields[0].value, QStringLiteral("7"));
    EXPECT_EQ(fields[1].value, QStringLiteral("efghijklm"));
    EXPECT_EQ(fields[2].value, QStringLiteral("-2"));

    // One byte short: the read fails as a whole, and even field A, which lies fully inside the
    // packet, stays empty.
    std::vector<unsigned char> shortOne = answer(37);
    std::vector<COMMAND_DATA> again = ParseCommandData(QStringLiteral("INT %A%;CHAR[10] %B%;INT %C%"));
    EXPECT_FALSE(ReadCommandData(again, shortOne.data(), int(shortOne.size())));
    EXPECT_TRUE(again[0].value.isEmpty());
}

TEST(ParseCommandData, ItemsWithoutPlaceOrNameAreDropped)
{
    struct Case {
        const char* dataTemplate;
        std::vector<std::pair<QString, int>> fields; // name, offset
    };
    const Case cases[] = {
        {"INT %%;INT %B%", {{"B", 0}}},                   // empty name: no field, no bytes
        {"CHAR(6) %A%;INT %B%", {{"A", 0}, {"B", 6}}},    // width in round brackets
        {"CHAR[x] %A%;CHAR[-2] %B%;INT %C%", {{"C", 0}}}, // no positive width
        {"INT 'const';INT %B%", {{"", 0}, {"B", 4}}},     // no name: a field all the same
        {"INT %A", {{"A", 0}}},                           // the name runs to the end
        {"CHAR[99999999999999999999] %A%;INT %B%", {{"A", 0}, {"B", kMaxTemplateWidth}}},
    };
    for (const Case& c : cases) {
        const std::vector<COMMAND_DATA> fields = ParseCommandData(QString::fromUtf8(c.dataTemplate));
        ASSERT_EQ(fields.size(), c.fields.size()) << c.dataTemplate;
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].name, c.fields[i].first) << c.dataTemplate;
            EXPECT_EQ(fields[i].offset, c.fields[i].second) << c.dataTemplate;
        }
    }
}

TEST(ParseCommandData, WideTemplatesNeverReadPastThePacket)
{
    // Many wide fields: their sum exceeds any packet, so nothing is read.
    QString wide;
    // 40000 fields of 60000 bytes sum to 2.4e9, above INT32_MAX, so the total must be summed
    // without wrapping to a small int.
    for (int i = 0; i < 40000; ++i)
        wide += QStringLiteral("CHAR[60000] %X%;");
    std::vector<COMMAND_DATA> fields = ParseCommandData(wide);
    EXPECT_GT(CommandDataSize(fields), std::int64_t(INT32_MAX));
    std::vector<unsigned char> packet(4096, 'x');
    EXPECT_FALSE(ReadCommandData(fields, packet.data(), int(packet.size())));
}

TEST(SubstituteVariables, ReplacesReferencesOnly)
{
    ScriptVariables variables;
    variables.Set(QStringLiteral("A"), QStringLiteral("7"));
    variables.Set(QStringLiteral("P"), QStringLiteral("%A%"));
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"100%% %A%", "100%% 7"},
        {"%a%,%B%.", "7,."},
        {"x %A", "x %A"}, // unclosed
        {"%P%!", "%A%!"}, // an inserted value is not scanned again
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubstituteVariables(QString::fromUtf8(c.text), variables), QString::fromUtf8(c.result)) << c.text;
}

} // namespace
