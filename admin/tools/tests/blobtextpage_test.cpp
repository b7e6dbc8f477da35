// The BLOB window's Text page edits only what it can give back byte for byte: a
// value whose bytes its text would change is shown read-only with the reason, and
// saving it, edited or not, leaves the stored bytes as they were.
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

using namespace quarim;

namespace {

class BlobTextPageTest : public mysqlaccess::test::ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        exec(QStringLiteral("create table b (id int not null primary key, bl blob)"));
        exec(QStringLiteral("insert into b (id) values (1)"));
    }
    QString stored() { return quarim::test::QueryRows(m_server, QStringLiteral("select hex(bl) from b")).value(0); }

    // The value's window on its Text page; the sheet stays open while the window is used.
    TfrmBlob* openTextPage(quarim::test::TableSheet& table)
    {
        table.sheet.SetCurrentField(QStringLiteral("bl"));
        table.sheet.EditCell();
        TfrmBlob* window = table.sheet.FindBlobWindow(QStringLiteral("bl"));
        if (window)
            window->Pages()->setCurrentIndex(TfrmBlob::pgText);
        return window;
    }
    // "X" typed at the text's end, then Save to Field and the row posted.
    void typeAtEndAndSave(quarim::test::TableSheet& table, TfrmBlob& window)
    {
        quarim::test::key(window.Memo(), Qt::Key_End, Qt::ControlModifier);
        quarim::test::type(window.Memo(), QStringLiteral("X"));
        ASSERT_TRUE(testsupport::chooseMenuItem(window, QStringLiteral("acSaveToDBField")));
        if (table.ds.State() != mysqlaccess::dsBrowse)
            table.ds.Post();
    }

    testsupport::ScriptedUi m_ui;
};

} // namespace

TEST_F(BlobTextPageTest, ValuesTheTextCannotHoldAreShownOnlyAndKeptByteForByte)
{
    const struct {
        const char* name;
        const char* hex;   // the value stored
        const char* note;  // the read-only page's reason; nullptr: the page edits
        const char* after; // hex() once "X" was typed at the end and the field saved
    } cases[] = {
        {"UTF-8 text", "D0B6", nullptr, "D0B658"},
        {"CR LF lines keep their CR", "610D0A620D0A", nullptr, "610D0A620D0A58"},
        {"byte that is no UTF-8", "61FF62", "Byte 0xFF at offset 1 is no text of UTF-8", "61FF62"},
        {"character cut at the end", "61C3", "Byte 0xC3 at offset 1 is no text of UTF-8", "61C3"},
        {"sequence cut at the end", "61EFBF", "The value ends inside a character of UTF-8", "61EFBF"},
        {"mixed line breaks", "610D0A620A", "character U+000D at line 1", "610D0A620A"},
        {"lone CR", "610D62", "character U+000D at line 1", "610D62"},
        {"no-break space", "0A61C2A062", "character U+00A0 at line 2", "0A61C2A062"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update b set bl = x'%1'").arg(QLatin1String(c.hex)));
        quarim::test::TableSheet table(m_ui, m_server, QStringLiteral("b"));
        TfrmBlob* window = openTextPage(table);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Memo()->isReadOnly(), c.note != nullptr);
        if (c.note) {
            EXPECT_TRUE(window->Memo()->toPlainText().contains(QLatin1String(c.note)))
                << qPrintable(window->Memo()->toPlainText());
        }
        typeAtEndAndSave(table, *window);
        EXPECT_EQ(stored(), QLatin1String(c.after));
        EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(u'\n'));
        delete window;
    }
}

// Text the value cannot hold (a lone surrogate half, pasted) is refused whole, saying
// which character; the edit stays in the page to be mended.
TEST_F(BlobTextPageTest, AnEditTheValueCannotHoldIsRefused)
{
    exec(QStringLiteral("update b set bl = x'D0B6'"));
    quarim::test::TableSheet table(m_ui, m_server, QStringLiteral("b"));
    TfrmBlob* window = openTextPage(table);
    ASSERT_NE(window, nullptr);
    quarim::test::key(window->Memo(), Qt::Key_End, Qt::ControlModifier);
    QApplication::clipboard()->setText(QStringLiteral("a\n") + QChar(0xD800));
    quarim::test::key(window->Memo(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(window->Memo()->document()->isModified());
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acSaveToDBField")));
    if (table.ds.State() != mysqlaccess::dsBrowse)
        table.ds.Post();
    EXPECT_EQ(stored(), QStringLiteral("D0B6"));
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines.front().contains(QStringLiteral("The character U+D800 at line 2 cannot be stored in UTF-8")))
        << qPrintable(m_ui.lines.front());
    EXPECT_TRUE(window->Memo()->document()->isModified());
    delete window;
}
