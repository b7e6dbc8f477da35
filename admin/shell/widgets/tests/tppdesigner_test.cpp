/*
 * Checks that a report template's column widths pass through the designer unchanged. It writes a
 * template with widths of zero, the maximum and 17 mm, and then loads it into the report. It then
 * builds a designer over it, compares each row's spin box with the stored width, and saves with no
 * edits.
 */
#include "admin/shell/displayformats.h"
#include "admin/shell/widgets/reports/tppdesigner.h"
#include "admin/shell/widgets/reports/treportobjects.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

#include <QSpinBox>
#include <QTableWidget>

using namespace quarim;

// Every column width a template file may hold, the least and the greatest among
// them, shows as it is and is saved as it is when nothing was edited.
TEST(TppDesigner, StoredWidthsAreSavedAsTheyAre)
{
    testsupport::TempFolder folder;
    const QString file = folder.path() + QStringLiteral("/widths.rtm");
    TReportTemplate stored;
    stored.Title = QStringLiteral("Widths");
    stored.SQL = QStringList{QStringLiteral("select a, b, c from t")};
    stored.Columns = {{QStringLiteral("a"), QStringLiteral("A"), 0},
                      {QStringLiteral("b"), QStringLiteral("B"), TReportTemplate::kMaxColumnWidthMm},
                      {QStringLiteral("c"), QStringLiteral("C"), 17}};
    stored.SaveToFile(file);
    // The file's bytes are kept for an exact comparison after saving.
    const QByteArray before = testsupport::readFile(file);

    testsupport::ScriptedUi ui;
    testsupport::TestAccess access(ui);
    mysqlaccess::TMySQLServer server(access);
    const DisplayFormats formats;
    TReportObjects objects(ui, server, formats);
    // The template is loaded before the designer is built, so the designer shows the loaded
    // columns.
    objects.ppReport().Template.LoadFromFile(file);
    TppDesigner designer(objects);
    QTableWidget* columns = designer.grdColumns();
    ASSERT_EQ(columns->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(qobject_cast<QSpinBox*>(columns->cellWidget(row, 2))->value(), stored.Columns[size_t(row)].WidthMm);
    ASSERT_TRUE(designer.Save()) << qPrintable(ui.lines.join('\n'));
    // Saving without edits must reproduce the file byte for byte.
    EXPECT_EQ(testsupport::readFile(file), before);
}
