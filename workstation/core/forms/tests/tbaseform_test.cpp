/*
 * Tests how base forms share the workplace font through the registry. It also tests how they save
 * and restore their placement in a section of the form settings file named by their class.
 */
#include "workstation/core/forms/widgets/tbaseform.h"

#include "workstation/core/forms/formsettings.h"
#include "workstation/core/settings/extinifile.h"

#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

using namespace workstation;

namespace {

// A bare widget with the base-form behaviour; the test reads its placement back from the section
// TTestForm.
class TTestForm : public QWidget, public TBaseForm {
    Q_OBJECT
public:
    explicit TTestForm(FormServices& forms)
        : TBaseForm(this, forms)
    {
    }
};

struct TBaseFormTest : ::testing::Test {
    testsupport::ScriptedUi ui;
    FormServices forms{ui};
};

TEST_F(TBaseFormTest, WorkplaceFontReachesOpenFormsAndFormsCreatedLater)
{
    TTestForm open(forms);
    auto closed = std::make_unique<TTestForm>(forms);
    EXPECT_EQ(forms.registry.font().size, QApplication::font().pointSize()) << "the first form fixes it";
    // Destroying this form blanks its registry entry, which stays at index 1 as the end of the
    // test checks.
    closed.reset();

    forms.registry.setFormsFont(SharedFont{QStringLiteral("Courier New"), 14, 0x0000FF}, true);
    // A form created after the font was applied takes it when it is built, just as the open form
    // received it.
    TTestForm later(forms);

    for (const TTestForm* form : {&open, &later}) {
        EXPECT_EQ(form->font().family(), QStringLiteral("Courier New"));
        EXPECT_EQ(form->font().pointSize(), 14);
        EXPECT_EQ(form->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
    EXPECT_EQ(forms.registry.size(), 3);
    EXPECT_EQ(forms.registry.at(1), nullptr);
}

TEST_F(TBaseFormTest, PlacementGoesThroughTheWindowsSectionOfTheFormSettingsFile)
{
    QTemporaryDir dir;
    {
        TTestForm form(forms);
        form.setGeometry(30, 40, 320, 240);
        form.SavePlacement(); // no file open yet: nothing written, nothing fails
        // Opening the file between the two saves means only the second save can reach it.
        forms.settings.Open(dir.path());
        form.SavePlacement();
    }
    TExtIniFile file(dir.filePath(QStringLiteral("Dovrant.set")));
    EXPECT_EQ(file.readInteger(QStringLiteral("TTestForm"), QStringLiteral("Width"), 0), 320);

    TTestForm restored(forms);
    // The defaults differ from the saved values, so getting 30, 40, 320, 240 proves the values
    // were read back.
    restored.RestorePlacement(WindowPlacement{false, 1, 1, 100, 100});
    EXPECT_EQ(restored.geometry(), QRect(30, 40, 320, 240));
    EXPECT_FALSE(restored.windowState() & Qt::WindowMaximized);

    // Kept on a larger screen, right of this one's edge: the window opens on this one.
    ASSERT_TRUE(WritePlacement(*forms.settings.File(), QStringLiteral("TTestForm"), WindowPlacement{false, 40, 1700, 320, 240}));
    TTestForm moved(forms);
    // A left edge of 1700 lies off the test screen; restoring brings the window inside the
    // available area and keeps its size.
    moved.RestorePlacement(WindowPlacement{false, 1, 1, 100, 100});
    EXPECT_TRUE(moved.screen()->availableGeometry().contains(moved.geometry())) << moved.x();
    EXPECT_EQ(moved.size(), QSize(320, 240));
}

} // namespace

#include "tbaseform_test.moc"
