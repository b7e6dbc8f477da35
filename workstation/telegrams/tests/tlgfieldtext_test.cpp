/*
 * Checks how text put into telegram form fields is cut down to what the line carries. A case table
 * feeds TakeTlgFieldText typed text and a cursor and checks the kept text, the moved cursor and
 * the parts of the refusal message. A sweep over code page 1251 checks that whatever is kept
 * survives code page 866 unchanged and in capitals. Two tests run KeepLineCarried over
 * TlgEntryFields: each single-line field is cleaned and joined to one line alone, while the memo
 * is cleaned line by line.
 */
#include "workstation/telegrams/entry/tlgfieldtext.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

const char* const kNotCarried = " — этих знаков линия не передает (кодовые страницы 1251 и 866)";
const char* const kSteering = " — эти знаки программа связи читает как команды линии";

TEST(TlgFieldTextTest, AFieldKeepsWhatTheLineCarriesAndOneLine)
{
    // The cursor counts UTF-16 units and moves back one for each removed unit before it: in "№ 5
    // «ДОМ» — €" the four dropped signs all sit before position 13, so it lands on 9; in "RENÉE 😀
    // HELLO" dropping É and the two-unit emoji takes 14 to 11.
    const struct {
        const char* typed;
        int cursor;
        bool oneLine;
        const char* kept;
        int keptCursor;
        const char* refused;  // the characters the line's code pages lack, "" when none
        const char* steering; // the link program's own marks, "" when none
        bool joined;
    } cases[] = {
        {"ЛЕНИНА 5 КВ 2", 13, true, "ЛЕНИНА 5 КВ 2", 13, "", "", false},
        {"ленина ўё 5 kv", 14, true, "ЛЕНИНА ЎЁ 5 KV", 14, "", "", false}, // sent in capitals
        // In 1251 but not in 866: the centre would get '?'.
        {"№ 5 «ДОМ» — €", 13, true, "№ 5 ДОМ  ", 9, "««», «»», «—», «€»", "", false},
        {"ЁЛКА ¤ 5° ·", 11, true, "ЁЛКА ¤ 5° ·", 11, "", "", false},
        {"А#Б|В&Г[Д]{Е}<Ж>", 16, true, "АБВГД]ЕЖ", 8, "", "«#», «|», «&», «[», «{», «}», «<», «>»", false},
        {"ЛЕНИНА 5\nКВ 2", 13, true, "ЛЕНИНА 5 КВ 2", 13, "", "", true},
        {"А\tБ\r\nВ", 6, true, "А Б  В", 6, "", "", true},
        {"RENÉE 😀 HELLO", 14, false, "RENE  HELLO", 11, "«É», «😀»", "", false},
        {"😀😀А", 2, false, "А", 0, "«😀»", "", false}, // named once; the cursor stays before А
        {"СТРОКА\nДРУГАЯ", 13, false, "СТРОКА\nДРУГАЯ", 13, "", "", false},
        {"Ω\nЖ", 3, true, " Ж", 2, "«Ω»", "", true},
    };
    for (const auto& test : cases) {
        const TlgFieldText taken = TakeTlgFieldText(QString::fromUtf8(test.typed), test.cursor, test.oneLine);
        EXPECT_EQ(QString::fromUtf8(test.kept), taken.text) << test.typed;
        EXPECT_EQ(test.keptCursor, taken.cursor) << test.typed;
        // The refusal text is empty exactly when nothing was dropped and no line break was joined.
        EXPECT_EQ(!*test.refused && !*test.steering && !test.joined, taken.refusal.isEmpty()) << test.typed;
        // Refused characters head the message, hence startsWith; steering marks may come after
        // them, hence contains below.
        if (*test.refused) {
            EXPECT_TRUE(taken.refusal.startsWith(QStringLiteral("Не принято: ") + QString::fromUtf8(test.refused)
                                                 + QString::fromUtf8(kNotCarried)))
                << taken.refusal.toStdString();
        }
        if (*test.steering) {
            EXPECT_TRUE(taken.refusal.contains(QStringLiteral("Не принято: ") + QString::fromUtf8(test.steering)
                                               + QString::fromUtf8(kSteering)))
                << taken.refusal.toStdString();
        }
        // The note about replacement by a space appears exactly in the cases that joined lines,
        // tabs and carriage returns included.
        EXPECT_EQ(test.joined, taken.refusal.contains(QStringLiteral("заменены пробелом"))) << test.typed;
    }
}

// Every character of code page 1251 a field keeps goes to the line's code page 866
// and back as itself: nothing the form took can reach the centre as another one.
TEST(TlgFieldTextTest, EveryKeptCharacterOfCodePage1251IsOneOfCodePage866)
{
    // Every character code page 1251 gives for bytes 0x20 to 0xFF, leaving out bytes for which
    // byteToUnicode returns zero.
    QString all;
    for (int byte = 0x20; byte <= 0xFF; ++byte)
        if (const char16_t ch = platform::byteToUnicode(static_cast<unsigned char>(byte), platform::CodePage::Cp1251))
            all += QChar(ch);
    const TlgFieldText taken = TakeTlgFieldText(all, 0, false);
    const QByteArray line = platform::fromUnicode(taken.text, platform::CodePage::Cp866);
    // Encoding to 866 and decoding back must give the same text, so no kept character was swapped
    // for another on the way.
    EXPECT_EQ(taken.text, platform::toUnicode(line, platform::CodePage::Cp866));
    EXPECT_EQ(taken.text, taken.text.toUpper());
    // ASCII less the link's marks, the Russian alphabet and what 866 adds to it.
    const QString marks = QStringLiteral("[{}<>|#&");
    const QString others = QStringLiteral("ЁёЄєЇїЎў°·№¤\u00A0");
    QString expected;
    // The kept text must follow the 1251 byte order, in capitals, and hold just the allowed
    // characters.
    for (const QChar ch : all)
        if ((ch.unicode() < 0x80 && !marks.contains(ch)) || (ch.unicode() >= 0x410 && ch.unicode() <= 0x44F)
            || others.contains(ch))
            expected += ch.toUpper();
    EXPECT_EQ(expected, taken.text);
    // Not empty, since 1251 holds signs such as the guillemets that 866 lacks.
    EXPECT_FALSE(taken.refusal.isEmpty());
}

// Every field the line carries, each alone: it keeps what the line carries in one
// line, and no other field changes.
TEST(TlgFieldTextTest, WhatTheFormPutsIntoAnyFieldKeepsWhatTheLineCarries)
{
    // Member pointers let one loop put the same text into each single-line field in turn.
    const struct {
        const char* name;
        QString TlgEntryFields::*field;
    } fields[] = {
        {"headline", &TlgEntryFields::headline},
        {"grade", &TlgEntryFields::grade},
        {"town", &TlgEntryFields::town},
        {"province", &TlgEntryFields::province},
        {"district", &TlgEntryFields::district},
        {"index", &TlgEntryFields::index},
        {"os", &TlgEntryFields::os},
        {"address", &TlgEntryFields::address},
        {"dest", &TlgEntryFields::dest},
        {"signature", &TlgEntryFields::signature},
    };
    // Traced: the guillemets and € are dropped, the line break becomes a space, # goes as a link
    // mark and letters go to capitals, leaving "ОМ СК 1".
    const QString put = QStringLiteral("«ом\nск» #1€");
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        TlgEntryFields entry;
        entry.*f.field = put;
        const QString reason = KeepLineCarried(entry);
        EXPECT_EQ(QStringLiteral("ОМ СК 1"), entry.*f.field);
        EXPECT_TRUE(reason.contains(QStringLiteral("««», «»», «€»")) && reason.contains(QStringLiteral("«#»"))
                    && reason.contains(QStringLiteral("в одну строку")))
            << reason.toStdString();
        for (const auto& other : fields) {
            if (other.field != f.field) {
                EXPECT_TRUE((entry.*other.field).isEmpty()) << other.name;
            }
        }
        EXPECT_TRUE(entry.memoLines.isEmpty());
    }
    TlgEntryFields entry;
    // Given as two memo lines, the text is cleaned line by line with no join, and the reason still
    // lists what was dropped.
    entry.memoLines = put.split(QLatin1Char('\n'));
    EXPECT_FALSE(KeepLineCarried(entry).isEmpty());
    EXPECT_EQ((QStringList{QStringLiteral("ОМ"), QStringLiteral("СК 1")}), entry.memoLines); // the memo keeps its lines
}

TEST(TlgFieldTextTest, WhatTheFormPutsIntoItsFieldsKeepsWhatTheLineCarries)
{
    TlgEntryFields fields;
    fields.town = QStringLiteral("«ОМСК»");
    fields.memoLines = {QStringLiteral("МИР — 100 €"), QStringLiteral("ВСЕМ")};
    fields.signature = QStringLiteral("ПЕТРОВ");
    const QString reason = KeepLineCarried(fields);
    EXPECT_EQ(QStringLiteral("ОМСК"), fields.town);
    // Dropped signs leave their neighbouring spaces, hence two spaces after МИР and one at the
    // end.
    EXPECT_EQ((QStringList{QStringLiteral("МИР  100 "), QStringLiteral("ВСЕМ")}), fields.memoLines);
    EXPECT_EQ(QStringLiteral("ПЕТРОВ"), fields.signature);
    EXPECT_TRUE(reason.contains(QStringLiteral("«—», «€»"))) << reason.toStdString();

    TlgEntryFields clean;
    // Empty fields yield an empty reason and gain no memo line.
    EXPECT_TRUE(KeepLineCarried(clean).isEmpty());
    EXPECT_TRUE(clean.memoLines.isEmpty());
}

} // namespace
} // namespace workstation
