/*
 * Tests OptionsWork, the state behind the Options dialog, built over a TAdminSettings whose store
 * sits in a temporary folder. OptionsWork holds box texts and lists for the date, time, integer
 * and float formats, along with separators, option boxes, dump defaults and a selection among the
 * code templates. Samples previews the formats; SelectTemplate, AddTemplate and DeleteTemplate
 * move between templates and write the boxes of the one left back into the settings; Apply copies
 * everything into TAdminSettings. OptionsPlacement keeps the dialog's geometry and pages in the
 * store apart from all of this.
 */
#include "admin/shell/displayformats.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/optionswork.h"

#include <QLocale>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quarim;

namespace {

// The folder is declared first, so it exists before the store whose file lies inside it.
struct OptionsFixture {
    QTemporaryDir dir;
    SettingsStore store{dir.path() + QStringLiteral("/quarim.settings")};
};

// Each template takes its name from the list, with a description and code derived from it: "b"
// gives "b text" and "b code".
void addTemplates(TAdminSettings& settings, const QStringList& names)
{
    for (const QString& name : names)
        settings.CodeTemplates.Items.push_back({name, name + QStringLiteral(" text"), name + QStringLiteral(" code")});
}

TEST(OptionsWork, FormatSamples)
{
    OptionsFixture f;
    TAdminSettings settings(f.store, f.dir.path());
    // Program formats are fixed here so the empty-box row has a known result; the dot and colon
    // separators show up in those samples.
    settings.Display = {QStringLiteral("dd/mm/yyyy"), QStringLiteral("hh:nn:ss"), QLatin1Char('.'), QLatin1Char(':')};
    OptionsWork work(settings);
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    struct Case {
        const char* date;
        const char* time;
        const char* integer;
        const char* floating;
        const char* dateSample;
        const char* timeSample;
        const char* integerSample;
        const char* floatSample;
    };
    // Rows give the four box texts and the samples they should produce. Among them, "h:mm:ss ampm"
    // gives the 12-hour "2:05:09 PM", and the / in M/d/yy is shown as the program's dot separator.
    // A number format that cannot be used yields the error text in place of a sample.
    const Case cases[] = {
        // Empty boxes: the program's own date and time formats, the plain numbers.
        {"", "", "", "", "07.03.2026", "14:05:09", "1234567890", "12345.012345"},
        {"yyyy-MM-dd", "h:mm:ss ampm", "#,##0", "0.00", "2026-03-07", "2:05:09 PM", "1,234,567,890", "12345.01"},
        {"dd-MMM-yy", "hh:mm", "0", "#,##0.000", "07-Mar-26", "14:05", "1234567890", "12,345.012"},
        {"M/d/yy", "h:mm:ss", "0.00E+00", "#;(#)", "3.7.26", "14:05:09", "Error, please try again", "Error, please try again"},
    };
    for (const Case& c : cases) {
        // The boxes are read again at each Samples call, so setting their texts between rounds is
        // enough.
        work.Date.Text = QLatin1String(c.date);
        work.Time.Text = QLatin1String(c.time);
        work.Integer.Text = QLatin1String(c.integer);
        work.Float.Text = QLatin1String(c.floating);
        const FormatSamples samples = work.Samples(when);
        EXPECT_EQ(samples.Date, QLatin1String(c.dateSample)) << c.date;
        EXPECT_EQ(samples.Time, QLatin1String(c.timeSample)) << c.time;
        EXPECT_EQ(samples.Integer, QLatin1String(c.integerSample)) << c.integer;
        EXPECT_EQ(samples.Float, QLatin1String(c.floatSample)) << c.floating;
    }
}

// One rule for dates everywhere: the Options preview with empty boxes shows a date
// as the grids show it, by the program's locale.
TEST(OptionsWork, TheEmptyBoxPreviewShowsDatesAsTheGrid)
{
    OptionsFixture f;
    TAdminSettings settings(f.store, f.dir.path());
    for (const QLocale& locale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        // The default locale is process-wide; it is saved and put back each round, so later code
        // sees the one it started with.
        const QLocale before;
        QLocale::setDefault(locale);
        // Display is rebuilt from the locale just set, and the empty date box must then match that
        // locale's short date format.
        settings.Display = DisplayFormats::system();
        OptionsWork work(settings);
        work.Date.Text.clear();
        const QDate day(2026, 12, 14);
        EXPECT_EQ(work.Samples(QDateTime(day, QTime(9, 5))).Date, QLocale().toString(day, QLocale::ShortFormat))
            << qPrintable(locale.name());
        QLocale::setDefault(before);
    }
    // A DECIMAL keeps its scale, other fractions are as the server writes them.
    EXPECT_EQ(settings.Display.formatValue(0.7, mysqlaccess::ftFloat, 2), QStringLiteral("0.70"));
    EXPECT_EQ(settings.Display.formatValue(0.7, mysqlaccess::ftFloat, -1), QStringLiteral("0.7"));
    EXPECT_EQ(settings.Display.formatValue(QVariant(), mysqlaccess::ftFloat, 2), QString());
}

TEST(OptionsWork, StoredFormatsJoinTheirLists)
{
    OptionsFixture f;
    // The stored date format is added at the end of the date list (eight entries here) and becomes
    // the box text; the integer list holds only the stored format, and the float box with nothing
    // stored has neither a list nor a text.
    f.store.writeString(RegKeyBase, QStringLiteral("FormatDate"), QStringLiteral("d.M.yyyy"));
    f.store.writeString(RegKeyBase, QStringLiteral("FormatTime"), QStringLiteral("hh:mm:ss"));
    f.store.writeString(RegKeyBase, QStringLiteral("FormatInteger"), QStringLiteral("#,##0"));
    TAdminSettings settings(f.store, f.dir.path());
    const OptionsWork work(settings);
    EXPECT_EQ(work.Date.Items.size(), 8);
    EXPECT_EQ(work.Date.Items.last(), QStringLiteral("d.M.yyyy"));
    EXPECT_EQ(work.Date.Text, QStringLiteral("d.M.yyyy"));
    EXPECT_EQ(work.Time.Items.size(), 4);
    EXPECT_EQ(work.Time.Text, QStringLiteral("hh:mm:ss"));
    EXPECT_EQ(work.Integer.Items, QStringList({"#,##0"}));
    EXPECT_TRUE(work.Float.Items.isEmpty());
    EXPECT_TRUE(work.Float.Text.isEmpty());
}

TEST(OptionsWork, TemplateEditsAreWrittenBackOnLeavingAndOnApply)
{
    OptionsFixture f;
    TAdminSettings settings(f.store, f.dir.path());
    addTemplates(settings, {"a", "b", "c"});
    OptionsWork work(settings);

    // SelectTemplate takes the index to show and the boxes of the template being left, and it
    // returns the boxes for the new one; empty boxes are passed on this first call.
    TemplateView shown = work.SelectTemplate(0, {});
    EXPECT_EQ(shown.Name, QStringLiteral("a"));
    EXPECT_EQ(work.EditedTemplate(), 0);
    // A rename and an unmodified code box: the name goes back, the code stays.
    shown = work.SelectTemplate(1, {QStringLiteral("alpha"), QStringLiteral("a text"), QStringLiteral("typed"), false});
    EXPECT_EQ(work.TemplateNames(), QStringList({"alpha", "b", "c"}));
    EXPECT_EQ(settings.CodeTemplates.Items[0].Code, QStringLiteral("a code"));
    EXPECT_EQ(shown.Code, QStringLiteral("b code"));

    // Nothing selected: the edits still go back, and no template is being edited.
    shown = work.SelectTemplate(-1, {QStringLiteral("b"), QStringLiteral("beta"), QStringLiteral("b2"), true});
    // With the flag true, the description and the code both reach template 1, the one edited
    // before.
    EXPECT_EQ(settings.CodeTemplates.Items[1].Description, QStringLiteral("beta"));
    EXPECT_EQ(settings.CodeTemplates.Items[1].Code, QStringLiteral("b2"));
    EXPECT_EQ(work.EditedTemplate(), -1);
    EXPECT_TRUE(shown.Name.isEmpty());

    // A code typed and confirmed with OK without leaving the box is kept.
    work.SelectTemplate(2, {});
    // Apply writes the open template's boxes back as leaving it would, with the modified flag set
    // here.
    work.Apply({QStringLiteral("c"), QStringLiteral("c text"), QStringLiteral("select 1"), true});
    EXPECT_EQ(settings.CodeTemplates.Items[2].Code, QStringLiteral("select 1"));
}

TEST(OptionsWork, AddAndDeleteTemplates)
{
    OptionsFixture f;
    TAdminSettings settings(f.store, f.dir.path());
    addTemplates(settings, {"a", "b", "c"});
    OptionsWork work(settings);

    // A blank name is refused; a name with spaces is stored as given and also becomes the
    // description.
    EXPECT_FALSE(work.AddTemplate(QStringLiteral("  ")));
    EXPECT_TRUE(work.AddTemplate(QStringLiteral(" new ")));
    EXPECT_EQ(settings.CodeTemplates.Items.back().Name, QStringLiteral(" new "));
    EXPECT_EQ(settings.CodeTemplates.Items.back().Description, QStringLiteral(" new "));

    TemplateView view;
    // DeleteTemplate returns the index now selected and fills view with that template; -1 deletes
    // nothing.
    EXPECT_EQ(work.DeleteTemplate(-1, view), -1);
    EXPECT_EQ(work.TemplateNames().size(), 4);
    // The first of several: the new first is selected and shown.
    EXPECT_EQ(work.DeleteTemplate(0, view), 0);
    EXPECT_EQ(view.Name, QStringLiteral("b"));
    EXPECT_EQ(work.EditedTemplate(), 0);
    // A later one: the one before it.
    EXPECT_EQ(work.DeleteTemplate(2, view), 1);
    EXPECT_EQ(view.Name, QStringLiteral("c"));
    work.DeleteTemplate(0, view);
    // The only one: nothing selected, empty boxes.
    EXPECT_EQ(work.DeleteTemplate(0, view), -1);
    // After the last delete the view's three boxes are all cleared.
    EXPECT_TRUE(view.Name.isEmpty() && view.Description.isEmpty() && view.Code.isEmpty());
    EXPECT_TRUE(settings.CodeTemplates.Items.empty());
}

TEST(OptionsWork, ApplySetsSeparatorsAndFormatsAndClearsTheHiddenDumpOptions)
{
    OptionsFixture f;
    TAdminSettings settings(f.store, f.dir.path());
    // These options are ones the dialog hides. Apply must clear every target option but
    // toCreateTables and all the source options, while other fields such as SourceServer stay.
    settings.DefaultDumpProfile.TargetOptions.set(toLogToFile).set(toCreateDatabase).set(toCreateTables);
    settings.DefaultDumpProfile.SourceOptions.set(soFlushLogs);
    settings.DefaultDumpProfile.SourceServer = QStringLiteral("src");
    settings.SystemDateSeparator = QStringLiteral("/");
    settings.SystemDateFormat = QStringLiteral("m/d/yyyy");
    settings.SQLMemoStringsOptions.set(soSelectFoundText);
    OptionsWork work(settings);

    // An empty separator and an empty format mean the system ones: the settings store empty
    // strings, while Display falls back to SystemDateSeparator and SystemDateFormat set above.
    work.DateSeparator.clear();
    // A two-character separator is stored whole, but Display takes only its first character, '-'.
    work.TimeSeparator = QStringLiteral("-.");
    work.Date.Text.clear();
    work.Time.Text = QStringLiteral("hh:mm");
    work.Integer.Text = QStringLiteral("#,##0");
    work.DumpDefaults.TargetPort = QStringLiteral("3307");
    // The last option box must be the select-found-text one; it starts checked from the bit set
    // above, and unchecking it clears that bit on Apply.
    const EditorOptionBox& selectFound = EditorOptionBoxes().back();
    ASSERT_STREQ(selectFound.control, "chkSelectFoundText");
    EXPECT_TRUE(work.BoxChecked(selectFound));
    work.SetBox(selectFound, false);
    // The interface options are replaced as a whole, so ioShowText is the only one left.
    work.Interface.reset();
    work.Interface.set(ioShowText);
    work.Apply({});

    EXPECT_FALSE(settings.SQLMemoStringsOptions.test(soSelectFoundText));
    EXPECT_EQ(settings.InterfaceOptions, TInterfaceOptions().set(ioShowText));
    EXPECT_EQ(settings.DateSeparator, QString());
    EXPECT_EQ(settings.Display.DateSeparator, QLatin1Char('/'));
    EXPECT_EQ(settings.TimeSeparator, QStringLiteral("-."));
    EXPECT_EQ(settings.Display.TimeSeparator, QLatin1Char('-'));
    EXPECT_EQ(settings.FormatDate, QString());
    EXPECT_EQ(settings.Display.ShortDateFormat, QStringLiteral("m/d/yyyy"));
    EXPECT_EQ(settings.FormatTime, QStringLiteral("hh:mm"));
    EXPECT_EQ(settings.Display.LongTimeFormat, QStringLiteral("hh:mm"));
    EXPECT_EQ(settings.FormatInteger, QStringLiteral("#,##0"));

    const TMySQLDumpOptions& profile = settings.DefaultDumpProfile;
    // Of the three target options, only toCreateTables is kept, and TargetPort comes from the dump
    // defaults boxes.
    EXPECT_EQ(profile.TargetOptions, TMySQLDumpTrgOptions().set(toCreateTables));
    EXPECT_TRUE(profile.SourceOptions.none());
    EXPECT_EQ(profile.SourceServer, QStringLiteral("src"));
    EXPECT_EQ(profile.TargetPort, QStringLiteral("3307"));
}

TEST(OptionsWork, PlacementKeepsBothPages)
{
    OptionsFixture f;
    // The fields are geometry, page and edit page; the page is also stored as PageControl under
    // the form's own key, which is read raw below.
    OptionsPlacement placement{QByteArray("geometry"), 2, 1};
    placement.Write(f.store);
    const OptionsPlacement read = OptionsPlacement::Read(f.store);
    EXPECT_EQ(read.Geometry, QByteArray("geometry"));
    EXPECT_EQ(read.Page, 2);
    EXPECT_EQ(read.EditPage, 1);
    EXPECT_EQ(f.store.readInteger(RegKeyBase + QStringLiteral("/Options_Form_Pos"), QStringLiteral("PageControl")), 2);
}

} // namespace
