/*
 * Tests the data sheet's cell editors against a live MySQL server. A pure geometry check of
 * CellEditorBox comes first. The fixture then creates table t with one column of each editable
 * kind and binds a TMySQLDataset and a TDataSheet to it. Each test picks a record and field, opens
 * the editor through EditCell, and drives the widget with calls or keys. It then checks the field
 * buffer, the dataset state and, after Post, what a separate query reads back from the server.
 * Dialogs go through ScriptedUi, whose recorded lines are asserted. BLOB windows that are still
 * open are deleted in TearDown.
 */
#include "admin/grid/tests/guievents.h"
#include "admin/tools/celleditors.h"
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tcalform.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

using namespace quarim;
using namespace mysqlaccess;

// Traced from the cases: the box starts one pixel under the cell (40+20+1 = 61) and is 150 wide.
// It is 100 tall for a string field and 50 otherwise. A cell at 300..320 in a 400-high grid gets a
// box ending at the cell's top (250..300). A cell at x=500 would reach 650, so the box is pushed
// back to end at 600-15 = 585. A cell at the origin expects no box.
TEST(CellEditorBoxTest, BelowTheCellOrAboveItAndPushedLeft)
{
    const QSize grid(600, 400);
    const struct {
        QRect cell;
        bool stringField;
        std::optional<EditorBox> box;
    } cases[] = {
        {QRect(100, 40, 80, 20), true, EditorBox{100, 61, 250, 161}},
        {QRect(100, 40, 80, 20), false, EditorBox{100, 61, 250, 111}},
        // Near the bottom: 50 pixels above the cell's top.
        {QRect(100, 300, 80, 20), true, EditorBox{100, 250, 250, 300}},
        // Near the right: it ends 15 pixels before the grid's right edge.
        {QRect(500, 40, 80, 20), false, EditorBox{435, 61, 585, 111}},
        {QRect(0, 0, 80, 20), true, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<EditorBox> box = CellEditorBox(c.cell, grid, c.stringField);
        // Presence is compared first and fatally, so c.box is dereferenced only when both sides
        // hold a box.
        ASSERT_EQ(box.has_value(), c.box.has_value());
        if (box) {
            EXPECT_EQ(box->left, c.box->left);
            EXPECT_EQ(box->top, c.box->top);
            EXPECT_EQ(box->right, c.box->right);
            EXPECT_EQ(box->bottom, c.box->bottom);
        }
    }
}

namespace {

// Encodes a 4x3 solid red image as PNG in memory. Row 1 stores it in the blob column, and the
// picture test expects the 4x3 size back.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CellEditorsTest : public mysqlaccess::test::ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        // One column per editor kind: the first test maps varchar, enum, set, date, datetime,
        // text, blob and int to their editors.
        exec(QStringLiteral("create table t (id int not null primary key, name varchar(20), kind enum('a','b','c'), "
                            "tags set('a','ab','c'), born date, seen datetime, note text, pic blob, n int)"));
        // The PNG is inserted as a hex literal. Row 2 leaves the date, datetime and blob columns
        // NULL.
        exec(QStringLiteral("insert into t values (1, 'one', 'b', 'a,c', '2000-01-02', '2024-03-05 13:45:10', 'hello', "
                            "0x%1, 7), (2, 'two', 'a', 'ab', null, null, 'second', null, 8)")
                 .arg(QString::fromLatin1(pngBytes().toHex())));
        m_ds.SetServer(&m_server);
        m_ds.SetTableName(QStringLiteral("t"));
        // [$FIELDS] and [$TABLENAME] are placeholders filled in by the dataset; the core tests
        // show the result as "select * from t".
        m_ds.SetSQL(QStringLiteral("select [$FIELDS] from [$TABLENAME]"));
        m_sheet.resize(900, 400);
        m_sheet.SetDataSet(&m_ds);
        m_sheet.UpdateLimitTail();
        m_sheet.SetupFields();
        // The sheet is shown so that isVisible on its editors can be true, because Qt reports a
        // child visible only when its window is shown.
        m_sheet.show();
    }
    void TearDown() override
    {
        // BLOB windows are separate windows that outlive a test unless deleted here. This runs
        // before the server fixture tears down.
        for (TfrmBlob* window : m_sheet.BlobWindows())
            delete window;
        ServerTest::TearDown();
    }
    // Row numbers are zero-based: editAt(0, ...) edits the record holding id 1.
    void editAt(int row, const QString& field)
    {
        m_ds.SetRecNo(row);
        m_sheet.SetCurrentField(field);
        m_sheet.EditCell();
    }
    // Returns the texts of checked items in list order, which for these columns is the declared
    // member order.
    QStringList checkedItems() const
    {
        QStringList out;
        for (int i = 0; i < m_sheet.CheckList()->count(); ++i)
            if (m_sheet.CheckList()->item(i)->checkState() == Qt::Checked)
                out << m_sheet.CheckList()->item(i)->text();
        return out;
    }
    // Reads through a fresh dataset, so the result is what the server stored and not m_ds's
    // buffer. It returns the first field of the first row.
    QString stored(const QString& sql)
    {
        TMySQLDataset check;
        check.SetServer(&m_server);
        check.SetSQL(sql);
        check.Open();
        return check.Fields(0)->AsString();
    }

    testsupport::ScriptedUi m_ui;
    TMySQLDataset m_ds;
    // Declared after m_ui so that the reference it takes is to an already constructed object.
    TDataSheet m_sheet{m_ui};
};

} // namespace

TEST_F(CellEditorsTest, OnlyStringsMomentsAndBlobsGetAnEditor)
{
    const struct {
        const char* field;
        CellEditor editor;
    } cases[] = {
        {"name", CellEditor::Memo}, {"kind", CellEditor::CheckList}, {"tags", CellEditor::CheckList},
        {"born", CellEditor::Date}, {"seen", CellEditor::DateTime},  {"note", CellEditor::Blob},
        {"pic", CellEditor::Blob},  {"n", CellEditor::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellEditorFor(m_ds.FindField(QString::fromLatin1(c.field))), c.editor) << c.field;
    // Read-only fields get no editor, even a varchar.
    m_ds.FindField(QStringLiteral("name"))->SetReadOnly(true);
    EXPECT_EQ(CellEditorFor(m_ds.FindField(QStringLiteral("name"))), CellEditor::None);
    // An int field opens no editor: both the memo and the check list stay hidden.
    editAt(0, QStringLiteral("n"));
    EXPECT_TRUE(m_sheet.MemField()->isHidden());
    EXPECT_TRUE(m_sheet.CheckList()->isHidden());
}

TEST_F(CellEditorsTest, MemoWritesEveryChangeAndEscapeKeepsIt)
{
    editAt(0, QStringLiteral("name"));
    QPlainTextEdit* memo = m_sheet.MemField();
    ASSERT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("one"));
    // The whole text is selected on open, so typing replaces it.
    EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("one"));
    // Replacing the selection puts the dataset into dsEdit and writes "uno" to the field at once,
    // with no commit key.
    memo->insertPlainText(QStringLiteral("uno"));
    EXPECT_EQ(m_ds.State(), dsEdit);
    EXPECT_EQ(m_ds.FindField(QStringLiteral("name"))->AsString(), QStringLiteral("uno"));
    // Escape only closes the memo. The value written while typing stays in the record until Post
    // or Cancel.
    quarim::test::key(memo, Qt::Key_Escape);
    EXPECT_TRUE(memo->isHidden());
    EXPECT_EQ(m_ds.FindField(QStringLiteral("name"))->AsString(), QStringLiteral("uno"));
    m_ds.Post();
    EXPECT_EQ(stored(QStringLiteral("select name from t where id = 1")), QStringLiteral("uno"));
}

TEST_F(CellEditorsTest, SetAndEnumMembersAreCheckedWhole)
{
    editAt(0, QStringLiteral("tags"));
    ASSERT_TRUE(m_sheet.CheckList()->isVisible());
    EXPECT_EQ(checkedItems(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    // Leaves the edit of row 0 unposted before moving to row 1.
    m_ds.Cancel();
    editAt(1, QStringLiteral("tags"));
    EXPECT_EQ(checkedItems(), QStringList{QStringLiteral("ab")});
    // Items follow the declaration a, ab, c, so index 1 is 'ab'. Unchecking the only member writes
    // an empty string.
    m_sheet.CheckList()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(m_ds.FindField(QStringLiteral("tags"))->AsString(), QString());
    m_sheet.CheckList()->item(2)->setCheckState(Qt::Checked);
    m_sheet.CheckList()->item(0)->setCheckState(Qt::Checked);
    // Ticking c and then a still writes "a,c": the value follows list order, not the order of the
    // clicks.
    EXPECT_EQ(m_ds.FindField(QStringLiteral("tags"))->AsString(), QStringLiteral("a,c"));
    m_ds.Post();

    // ENUM: one item at a time.
    editAt(0, QStringLiteral("kind"));
    // For an ENUM, checking c must leave only c checked, replacing b.
    EXPECT_EQ(checkedItems(), QStringList{QStringLiteral("b")});
    m_sheet.CheckList()->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(checkedItems(), QStringList{QStringLiteral("c")});
    EXPECT_EQ(m_ds.FindField(QStringLiteral("kind"))->AsString(), QStringLiteral("c"));
    // Return closes the list; the enum value stays written.
    quarim::test::key(m_sheet.CheckList(), Qt::Key_Return);
    EXPECT_TRUE(m_sheet.CheckList()->isHidden());
}

// Members are matched as the server stores them: under a _bin collation 'a' and
// 'A' are two members, and an ENUM member may hold a blank or a comma. A member
// ticked through the list (Space, as the keyboard gives it) adds only itself.
TEST_F(CellEditorsTest, MembersMatchExactlyAndATickWritesOnlyWhatWasChosen)
{
    // Under utf8mb4_bin, 'a' and 'A' are distinct SET members, and 'x y' and 'X Y' distinct ENUM
    // members.
    exec(QStringLiteral("create table m (id int not null primary key, s set('a','A','b') collate utf8mb4_bin, "
                        "e enum('x y','X Y','a,b') collate utf8mb4_bin) default charset = utf8mb4"));
    exec(QStringLiteral("insert into m values (1, 'A', 'X Y'), (2, 'a', 'a,b')"));
    quarim::test::TableSheet table(m_ui, m_server, QStringLiteral("m"));
    QListWidget* list = table.sheet.CheckList();
    // The local lambdas shadow the fixture helpers so they act on the TableSheet's own dataset and
    // list.
    const auto editAt = [&](int row, const QString& field) {
        table.ds.SetRecNo(row);
        table.sheet.SetCurrentField(field);
        table.sheet.EditCell();
    };
    const auto checkedItems = [&] {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                out << list->item(i)->text();
        return out;
    };
    // Makes the item current, then sends Space to the viewport, where the list widget handles key
    // toggling.
    const auto tick = [&](int item) {
        list->setCurrentRow(item);
        quarim::test::key(list->viewport(), Qt::Key_Space);
    };

    const struct {
        int row;
        const char* field;
        QStringList checked;
    } shown[] = {
        {0, "s", {"A"}},
        {1, "s", {"a"}},
        {0, "e", {"X Y"}},
        {1, "e", {"a,b"}},
    };
    for (const auto& c : shown) {
        editAt(c.row, QLatin1String(c.field));
        ASSERT_TRUE(list->isVisible());
        EXPECT_EQ(checkedItems(), c.checked) << c.row << c.field;
        // Closing with Escape after only opening the list must leave the dataset in dsBrowse.
        quarim::test::key(list, Qt::Key_Escape);
        EXPECT_EQ(table.ds.State(), dsBrowse); // looking changes nothing
    }

    editAt(0, QStringLiteral("s"));
    // Ticking 'b' on a record holding 'A' gives "A,b" without touching 'a'.
    tick(2);
    EXPECT_EQ(checkedItems(), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
    EXPECT_EQ(table.ds.FindField(QStringLiteral("s"))->AsString(), QStringLiteral("A,b"));
    quarim::test::key(list, Qt::Key_Return);
    table.ds.Post();
    editAt(0, QStringLiteral("e"));
    // Ticking 'x y' on the enum replaces 'X Y', so only 'x y' is checked.
    tick(0);
    EXPECT_EQ(checkedItems(), QStringList{QStringLiteral("x y")});
    quarim::test::key(list, Qt::Key_Return);
    table.ds.Post();
    editAt(1, QStringLiteral("e"));
    // Row 1's 'a,b' is replaced by item 1, 'X Y'.
    tick(1);
    quarim::test::key(list, Qt::Key_Return);
    table.ds.Post();
    // concat_ws with '|' and group_concat with ';' fold both rows into one string. That string
    // shows each stored value exactly, case included.
    EXPECT_EQ(stored(QStringLiteral("select group_concat(concat_ws('|', id, s, e) order by id separator ';') from m")),
              QStringLiteral("1|A,b|x y;2|a|X Y"));
}

TEST_F(CellEditorsTest, CalendarKeepsTheTimeOfADateTime)
{
    // The keys are sent from a zero-delay timer because they must reach the calendar form while it
    // is open. EditCell has already written the picked date when editAt returns, so the timer is
    // armed before editAt.
    const auto pickNextWeek = [] {
        QTimer::singleShot(0, [] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<TCalForm*>(window); form && form->isVisible()) {
                    quarim::test::key(form, Qt::Key_Down);
                    quarim::test::key(form, Qt::Key_Return);
                }
        });
    };
    pickNextWeek();
    editAt(0, QStringLiteral("seen"));
    // Down moves one week, so 2024-03-05 becomes 2024-03-12, and the time 13:45:10 is kept.
    EXPECT_EQ(m_ds.FindField(QStringLiteral("seen"))->AsString(), QStringLiteral("2024-03-12 13:45:10"));
    m_ds.Post();
    pickNextWeek();
    editAt(0, QStringLiteral("born"));
    // A date-only field moves the same way: 2000-01-02 becomes 2000-01-09.
    EXPECT_EQ(m_ds.FindField(QStringLiteral("born"))->AsString(), QStringLiteral("2000-01-09"));
}

TEST_F(CellEditorsTest, OneBlobWindowPerColumnFollowingTheRecord)
{
    editAt(0, QStringLiteral("note"));
    // The field name is matched without case, so "NOTE" finds the window opened for "note" and no
    // second one is made.
    editAt(0, QStringLiteral("NOTE"));
    ASSERT_EQ(m_sheet.BlobWindows().size(), 1);
    TfrmBlob* window = m_sheet.FindBlobWindow(QStringLiteral("note"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("BLOB Edit Field note"));
    EXPECT_EQ(window->Content(), QByteArray("hello"));
    EXPECT_EQ(window->SizeText()->text(), QStringLiteral("5 bytes"));
    // The window follows the current record: moving to id 2 shows its note.
    m_ds.Next();
    EXPECT_EQ(window->Content(), QByteArray("second"));
    editAt(0, QStringLiteral("pic"));
    EXPECT_EQ(m_sheet.BlobWindows().size(), 2);
    // Deleting a window also removes it from the sheet's list.
    delete window;
    EXPECT_EQ(m_sheet.BlobWindows().size(), 1);
}

TEST_F(CellEditorsTest, BlobWindowPicturesClearingAndTextEdits)
{
    editAt(0, QStringLiteral("pic"));
    TfrmBlob* window = m_sheet.FindBlobWindow(QStringLiteral("pic"));
    ASSERT_NE(window, nullptr);
    // Until the image page is chosen the type reads "Unknown"; after it, the PNG is recognised and
    // decoded at 4x3.
    EXPECT_EQ(window->TypeText()->text(), QStringLiteral("Unknown"));
    window->Pages()->setCurrentIndex(TfrmBlob::pgImage);
    EXPECT_EQ(window->TypeText()->text(), QStringLiteral("Image (Portable Network Graphics)"));
    EXPECT_EQ(window->Picture().size(), QSize(4, 3));
    // Both pages, with their toolbar and status texts, show whole.
    const QStringList cut = testsupport::checkWindow(*window, QStringLiteral("blob"));
    EXPECT_TRUE(cut.isEmpty()) << qPrintable(cut.join(u'\n'));

    // Update From before any tool was started asks for Open With first.
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acUpdFromFile")));
    EXPECT_TRUE(m_ui.lines.last().endsWith(kOpenWithFirst));

    // Clear Field puts the dataset into dsEdit and makes the field NULL. The status then reads
    // "None" and "0 bytes".
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acClearField")));
    EXPECT_EQ(m_ds.State(), dsEdit);
    EXPECT_TRUE(m_ds.FindField(QStringLiteral("pic"))->IsNull());
    EXPECT_EQ(window->TypeText()->text(), QStringLiteral("None"));
    EXPECT_EQ(window->SizeText()->text(), QStringLiteral("0 bytes"));
    // Cancel drops the cleared value before the text window is opened.
    m_ds.Cancel();

    editAt(0, QStringLiteral("note"));
    TfrmBlob* text = m_sheet.FindBlobWindow(QStringLiteral("note"));
    text->Pages()->setCurrentIndex(TfrmBlob::pgText);
    text->Memo()->setPlainText(QStringLiteral("edited"));
    // Marks the memo as changed, the way typing would.
    text->Memo()->document()->setModified(true);
    // Leaving the Text page drops the unsaved text. Save then writes "hello", the field's own
    // content, and the Text page shows it again.
    text->Pages()->setCurrentIndex(TfrmBlob::pgImage);
    ASSERT_TRUE(testsupport::chooseMenuItem(*text, QStringLiteral("acSaveToDBField")));
    EXPECT_EQ(m_ds.FindField(QStringLiteral("note"))->AsString(), QStringLiteral("hello"));
    text->Pages()->setCurrentIndex(TfrmBlob::pgText);
    EXPECT_EQ(text->Memo()->toPlainText(), QStringLiteral("hello"));
    text->Memo()->setPlainText(QStringLiteral("saved"));
    text->Memo()->document()->setModified(true);
    // Saved from the Text page, the modified memo is written to the field.
    ASSERT_TRUE(testsupport::chooseMenuItem(*text, QStringLiteral("acSaveToDBField")));
    m_ds.Post();
    EXPECT_EQ(stored(QStringLiteral("select note from t where id = 1")), QStringLiteral("saved"));
}

// A 16 MiB text in the BLOB window: the General page shows its first 64 KB and says
// so; a text too large, or with a line too long, for an editor is not put into the
// Text tab, which says why and stores nothing; 4 MiB of lines are edited and stored
// whole.
TEST_F(CellEditorsTest, BlobWindowTakesMegabytesOfText)
{
    // longtext is needed for the 16,777,216 characters written below.
    exec(QStringLiteral("alter table t modify note longtext"));
    // 'Жx€ ' is 4 characters and 7 UTF-8 bytes. Repeated 4,194,304 times it gives 16,777,216
    // characters and 29,360,128 bytes, which is 28.00 MB.
    exec(QStringLiteral("update t set note = repeat('Жx€ ', 4194304) where id = 1"));
    // 8 characters per line times 524,288 lines gives 4,194,304 characters.
    exec(QStringLiteral("update t set note = repeat('Жx€ Жx€\n', 524288) where id = 2"));
    // Reopening makes the dataset read the new values and the changed column type.
    m_ds.Close();
    m_ds.Open();
    editAt(0, QStringLiteral("note"));
    TfrmBlob* window = m_sheet.FindBlobWindow(QStringLiteral("note"));
    ASSERT_NE(window, nullptr);
    const QString general = window->findChild<QPlainTextEdit*>(QStringLiteral("Viewer"))->toPlainText();
    EXPECT_TRUE(general.startsWith(QStringLiteral("Жx€ Жx€ "))) << qPrintable(general.left(20));
    EXPECT_TRUE(general.endsWith(QStringLiteral("\n(the first 64.00 KB of 28.00 MB are shown)")))
        << qPrintable(general.right(60));
    window->Pages()->setCurrentIndex(TfrmBlob::pgText);
    EXPECT_TRUE(window->Memo()->isReadOnly());
    EXPECT_EQ(window->Memo()->toPlainText(),
              QStringLiteral("The text has 16777216 characters, too many to edit here: use Save To File or Open With."));
    // Saving while the Text tab shows its refusal message writes the original text back: the
    // length is still 16777216.
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acSaveToDBField")));
    m_ds.Post();
    EXPECT_EQ(stored(QStringLiteral("select char_length(note) from t where id = 1")), QStringLiteral("16777216"));

    // Row 2 is within limits, so the memo loads all 4194304 characters and is editable. Appending
    // one character stores 4194305.
    m_ds.Next();
    ASSERT_FALSE(window->Memo()->isReadOnly());
    EXPECT_EQ(window->Memo()->toPlainText().size(), 4194304);
    window->Memo()->moveCursor(QTextCursor::End);
    window->Memo()->insertPlainText(QStringLiteral("!"));
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acSaveToDBField")));
    m_ds.Post();
    EXPECT_EQ(stored(QStringLiteral("select char_length(note) from t where id = 2")), QStringLiteral("4194305"));

    // A line too long, in a text not too large.
    exec(QStringLiteral("update t set note = repeat('x', 100000) where id = 2"));
    // Refresh and Last reload row 2's new value. LoadFromField then makes the window reread the
    // field.
    m_ds.Refresh();
    m_ds.Last();
    window->LoadFromField();
    // The text is only 100000 characters, but a single line that long is still refused.
    EXPECT_EQ(window->Memo()->toPlainText(),
              QStringLiteral("The text has a line of 100000 characters, too long to edit here: use Save To File or Open With."));
}
