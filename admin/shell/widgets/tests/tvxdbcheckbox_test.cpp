/*
 * Tests a check box bound to one member of a MySQL SET column. Boxes creates table p in a
 * temporary database, with row 1 holding 'Select,Insert' and row 2 NULL. It opens a dataset over
 * the table through a data source and binds two boxes to the same column, one for Insert and one
 * for Update. Tests drive the boxes with clicks, keys and focus events, post the dataset, and read
 * the stored value back with a separate query.
 */
#include "admin/shell/widgets/tvxdbcheckbox.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dataset/datasource.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/scriptedui.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using namespace mysqlaccess;
using namespace mysqlaccess::test;
using quarim::TSetBoxState;
using quarim::TVXDBCheckBox;

// Sends only a key press, with no release, directly to the widget.
void keyPress(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Two member boxes on one SET column of a real table.
struct Boxes {
    explicit Boxes(const testsupport::PrivateDb& db)
        : s(db)
    {
        // The column allows NULL so that row 2 can start without a value.
        s.exec(QStringLiteral("create table p (id int primary key, privs set('Select','Insert','Update') null)"));
        s.exec(QStringLiteral("insert into p values (1, 'Select,Insert'), (2, NULL)"));
        ds.SetServer(&s.server);
        ds.SetTableName(QStringLiteral("p"));
        ds.SetSQL(QStringLiteral("select * from p order by id"));
        ds.Open();
        source.SetDataSet(&ds);
        // Both the checked and the unchecked value are the member's name, and the tests show each
        // box toggling that one member within the set.
        for (auto [box, member] : {std::pair{&insert, "Insert"}, std::pair{&update, "Update"}}) {
            box->SetDataField(QStringLiteral("privs"));
            box->SetValueChecked(QLatin1String(member));
            box->SetValueUnchecked(QLatin1String(member));
            box->SetDataSource(&source);
        }
    }
    QString stored(int id)
    {
        TMySQLDataset q;
        q.SetServer(&s.server);
        q.SetSQL(QStringLiteral("select privs from p where id=%1").arg(id));
        q.Open();
        // NULL is returned as the text NULL so that it differs from an empty set, which reads as
        // an empty string.
        return q.Fields(0)->IsNull() ? QStringLiteral("NULL") : q.Fields(0)->AsString();
    }

    testsupport::ScriptedUi ui;
    // Declaration order puts the server before the dataset and the data source before the boxes,
    // so on destruction the boxes go first.
    ServerOnTempDb s;
    TMySQLDataset ds;
    TDataSource source;
    TVXDBCheckBox insert{ui};
    TVXDBCheckBox update{ui};
};

TEST(TVXDBCheckBox, BoxesOnOneSetColumnEditItTogether)
{
    REQUIRE_PRIVATE_DB(db);
    Boxes b(db);
    EXPECT_EQ(b.insert.State(), TSetBoxState::Checked);
    EXPECT_EQ(b.update.State(), TSetBoxState::Unchecked);

    b.insert.click(); // unchecks Insert
    // Leaving the control writes its change into the field before the other box edits the same
    // field.
    b.insert.ExitControl();
    b.update.click(); // checks Update
    b.update.ExitControl();
    b.ds.Post();
    // The server stores the members in the set's declared order.
    EXPECT_EQ(b.stored(1), QStringLiteral("Select,Update"));
    EXPECT_EQ(b.insert.State(), TSetBoxState::Unchecked);
    EXPECT_EQ(b.update.State(), TSetBoxState::Checked);

    // On a NULL row the boxes read as grayed, and a click turns grayed into checked.
    b.ds.Next(); // NULL reads grayed
    EXPECT_EQ(b.insert.State(), TSetBoxState::Grayed);
    b.insert.click(); // grayed -> checked
    b.ds.Post();
    EXPECT_EQ(b.stored(2), QStringLiteral("Insert"));
}

TEST(TVXDBCheckBox, ReadOnlyBoxOrReadOnlyDatasetDoesNotToggle)
{
    REQUIRE_PRIVATE_DB(db);
    Boxes b(db);
    b.insert.SetReadOnly(true);
    b.insert.click();
    EXPECT_EQ(b.insert.State(), TSetBoxState::Checked);
    // The click neither toggles the box nor puts the dataset into edit.
    EXPECT_EQ(b.ds.State(), dsBrowse);

    b.ds.Close();
    // Read-only is set while the dataset is closed, then the dataset is reopened.
    b.ds.SetReadOnly(true);
    b.ds.Open();
    b.update.click();
    EXPECT_EQ(b.update.State(), TSetBoxState::Unchecked);
    EXPECT_EQ(b.ds.State(), dsBrowse);
}

TEST(TVXDBCheckBox, KeysEditOrResetAndEscapeShowsTheFieldAgain)
{
    REQUIRE_PRIVATE_DB(db);
    Boxes b(db);
    b.update.show();
    b.update.setFocus();
    // Backspace puts the dataset into edit.
    keyPress(&b.update, Qt::Key_Backspace);
    EXPECT_EQ(b.ds.State(), dsEdit);
    b.update.click();
    EXPECT_EQ(b.update.State(), TSetBoxState::Checked);
    // Escape shows the field's value again and clears the link's modified flag, so posting stores
    // the original set.
    keyPress(&b.update, Qt::Key_Escape);
    EXPECT_EQ(b.update.State(), TSetBoxState::Unchecked);
    EXPECT_FALSE(b.update.DataLink().Modified());
    b.ds.Post();
    EXPECT_EQ(b.stored(1), QStringLiteral("Select,Insert"));
}

TEST(TVXDBCheckBox, LeavingAfterAChangeWritesTheFieldAndAFailureKeepsTheFocus)
{
    REQUIRE_PRIVATE_DB(db);
    Boxes b(db);
    const testsupport::ScriptedUi& ui = b.ui;
    b.update.click();
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&b.update, &out); // leaving writes the field
    // The field reads Insert,Select,Update before posting, which is not the stored order.
    EXPECT_EQ(b.ds.FieldByName(QStringLiteral("privs"))->AsString(), QStringLiteral("Insert,Select,Update"));
    EXPECT_TRUE(ui.lines.isEmpty());

    b.ds.Cancel();
    b.update.show();
    // The window is shown and activated so the box can hold focus.
    b.update.activateWindow();
    QApplication::processEvents();
    b.update.clearFocus();
    b.update.click();
    // Any write through the link now throws.
    b.update.DataLink().OnUpdateData = [] { throw EDatabaseError(QStringLiteral("cannot write")); };
    // A direct ExitControl passes the error on, and the box keeps the focus.
    EXPECT_THROW(b.update.ExitControl(), EDatabaseError);
    EXPECT_TRUE(b.update.hasFocus());
    // Through the focus event the failure reaches the user as a message.
    b.update.click();
    // Through a focus-out event the same failure becomes one message in the scripted UI.
    QApplication::sendEvent(&b.update, &out);
    ASSERT_EQ(ui.lines.size(), 1);
    EXPECT_TRUE(ui.lines.first().contains(QStringLiteral("cannot write")));
}

TEST(TVXDBCheckBox, RemovedDataSourceLeavesTheBoxUnbound)
{
    REQUIRE_PRIVATE_DB(db);
    Boxes b(db);
    {
        // This data source lives only inside the block, and destroying it leaves the box with no
        // data source.
        TDataSource other;
        other.SetDataSet(&b.ds);
        b.insert.SetDataSource(&other);
        EXPECT_EQ(b.insert.DataSource(), &other);
    }
    EXPECT_EQ(b.insert.DataSource(), nullptr);
    // With no link the click starts no edit.
    b.insert.click(); // no link, no edit
    EXPECT_EQ(b.ds.State(), dsBrowse);
}

} // namespace
