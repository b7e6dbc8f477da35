#include "platform/journaltext.h"

#include "platform/files.h"
#include "testsupport/standarderror.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <string_view>

using platform::journalLineBytes;
using platform::journalLineText;

TEST(JournalText, OutsideTextStaysOneReadableLine)
{
    struct Case {
        QString text;
        QString line;
    };
    const Case cases[] = {
        {QStringLiteral("zz\n00:00:00 ТЛГ ПЕРЕДАНА ПОДДЕЛКА"), QStringLiteral("zz\\n00:00:00 ТЛГ ПЕРЕДАНА ПОДДЕЛКА")},
        {QStringLiteral("a\r\nb\tc"), QStringLiteral("a\\r\\nb\\tc")},
        {QStringLiteral("\x1b[2Jdel\x7f"), QStringLiteral("\\x1b[2Jdel\\x7f")},
        {QString(u'x') + QChar(0) + u'y', QStringLiteral("x\\0y")},
        {QStringLiteral("nel\u0085 ls\u2028 ps\u2029 rlo\u202e"), QStringLiteral("nel\\u0085 ls\\u2028 ps\\u2029 rlo\\u202e")},
        // A backslash is doubled only where it would read as an escape.
        {QStringLiteral("C:\\Winzelk\\prt\\"), QStringLiteral("C:\\Winzelk\\prt\\")},
        {QStringLiteral("a\\nb \\x1b \\\\"), QStringLiteral("a\\\\nb \\\\x1b \\\\\\")},
        {QStringLiteral("a\\\nb"), QStringLiteral("a\\\\\\nb")},
        {QStringLiteral("Привет, мир \U0001F600"), QStringLiteral("Привет, мир \U0001F600")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(journalLineText(c.text), c.line);
    }
}

TEST(JournalText, BytesOfAOneByteCodePage)
{
    // 866: the upper half is letters and frames, left as they are.
    EXPECT_EQ(journalLineBytes("\x8f\xe0\n\x03\x30\x30\x7f\xff"), QByteArray("\x8f\xe0\\n\\x03\x30\x30\\x7f\xff"));
    // Control bytes the format gives a meaning stay.
    EXPECT_EQ(journalLineBytes("AB\r\n\x05\x01", "\r\n\x05"), QByteArray("AB\r\n\x05\\x01"));
    EXPECT_EQ(journalLineBytes("\\\x1b"), QByteArray("\\\\\\x1b"));
}

// Escaped before the code page takes it: a character it has no place for is its
// escape, and a backslash before one is doubled as before any other escape.
TEST(JournalText, TextInAOneByteCodePage)
{
    struct Case {
        QString text;
        platform::CodePage codePage;
        QByteArray line;
    };
    const Case cases[] = {
        {QStringLiteral("q?x sep\u2028x \U0001F600"), platform::CodePage::Cp866, "q?x sep\\u2028x \\ud83d\\ude00"},
        {QStringLiteral("\u00AB\u2116\u00BB\u2591"), platform::CodePage::Cp866, "\\u00ab\xfc\\u00bb\xb0"},
        {QStringLiteral("\u00AB\u2116\u00BB\u2591"), platform::CodePage::Cp1251, "\xab\xb9\xbb\\u2591"},
        {QStringLiteral("a\\\u4E00 b\\\u00A0"), platform::CodePage::Cp1251, "a\\\\\\u4e00 b\\\xa0"},
        {QStringLiteral("\n\u0085\u202E"), platform::CodePage::Koi8r, "\\n\\u0085\\u202e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(journalLineBytes(c.text, c.codePage).toHex(' ').toStdString(), c.line.toHex(' ').toStdString());
    }
}

// A file name that is no UTF-8 reaches a journal line with each of its bytes that
// is no part of a UTF-8 sequence written as \xHH, and every other character as
// before: two names that differ only there never read alike, a character of the
// upper Latin-1 half keeps its \u00HH apart from the byte of that value, and a
// line gives the name's bytes back.
TEST(JournalText, ANameThatIsNoUtf8KeepsItsBytes)
{
    struct Case {
        QByteArray name;
        QString line;
    };
    const Case cases[] = {
        {"1217q\xff"
         "01",
         QStringLiteral("1217q\\xff01")},
        {"1217q\xfe"
         "01",
         QStringLiteral("1217q\\xfe01")},
        {"\xc3\xbf\xff", QStringLiteral("\u00ff\\xff")},
        {"\xc2\x85\x85", QStringLiteral("\\u0085\\x85")},
        {"cut \xd0", QStringLiteral("cut \\xd0")},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80", QStringLiteral("overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80")},
        {"\\\xff", QStringLiteral("\\\\\\xff")},
        {"\xf0\x9f\x98\x80\xf0\x9f", QStringLiteral("\U0001F600\\xf0\\x9f")},
        {"\xd0\x9f\xd0\xb8\xd1\x81\xd1\x8c\xd0\xbc\xd0\xbe", QStringLiteral("Письмо")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toHex(' ').toStdString());
        EXPECT_EQ(journalLineText(platform::fileNameText(c.name)), c.line);
    }
    // In a one-byte code page too: a byte stays \xHH, a character it has no place for \u00HH.
    EXPECT_EQ(journalLineBytes(platform::fileNameText("q\xff\xc3\xbf"), platform::CodePage::Cp866), QByteArray("q\\xff\\u00ff"));
    EXPECT_EQ(journalLineBytes(platform::fileNameText("q\xff\xc3\xbf"), platform::CodePage::Cp1251), QByteArray("q\\xff\\u00ff"));
}

// The one writer of standard error, whether given a journal line or plain C text,
// and Qt's messages at every level once the handler is in: whatever they quote
// stays on their own line.
TEST(JournalText, EveryWayToStandardErrorKeepsQuotedTextOnItsLine)
{
    const QString quoted = QStringLiteral("\"a\nquarim: forged\r\x1b[2J\u2028\"");
    const QByteArray escaped = "\"a\\nquarim: forged\\r\\x1b[2J\\u2028\"";
    EXPECT_EQ(testsupport::standardErrorOf([&] {
                  platform::writeStandardLine(platform::StandardStream::Error,
                                              platform::JournalLine(QStringLiteral("quarim: cannot read ")) + quoted);
              }),
              "quarim: cannot read " + escaped + "\n");
    EXPECT_EQ(testsupport::standardErrorOf([] {
                  platform::writeStandardLine(platform::StandardStream::Error, std::string_view("dl: a\nb\0c\x7f\xd0", 11));
              }),
              QByteArray("dl: a\\nb\\0c\\x7f\xd0\n"));
    platform::installJournalMessageHandler();
    const QByteArray messages = testsupport::standardErrorOf([&] {
        qDebug().noquote() << quoted;
        qInfo().noquote() << quoted;
        qWarning().noquote() << quoted;
        qCritical("%s", qPrintable(quoted));
        // Raised inside a lambda, as anywhere else.
        [&] { qWarning().noquote() << quoted; }();
    });
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(messages, (escaped + "\n").repeated(5));
}
