/*
 * Backs the options dialog with working copies of the program settings. OptionsWork copies the
 * editor, interface, format and dump-default values from TAdminSettings when made, the check boxes
 * change them through the three box tables, and Apply copies them back and updates the run's
 * display formats. Code templates are the exception: selecting, adding and deleting work on the
 * settings' template list itself, with the open template's edits written back on each switch and
 * on Apply. Samples previews the formats, and OptionsPlacement keeps the dialog's geometry and
 * pages in the settings store.
 */
#include "admin/shell/optionswork.h"

#include "admin/shell/displayformats.h"
#include "admin/shell/mysqladminconsts.h"
#include "mysqlaccess/fielddisplay.h"

#include <QRegularExpression>

namespace quarim {
namespace {

using namespace mysqlaccess;

// Fixed values that the integer and float format boxes are previewed with.
constexpr double kIntegerSample = 1234567890;
constexpr double kFloatSample = 12345.012345;

// Value names under the options form's key in the store.
const QString kPlacementValue = QStringLiteral("Placement");
const QString kPageValue = QStringLiteral("PageControl");
const QString kEditPageValue = QStringLiteral("pgcSQLEdit");

// Selects a stored format in its list, adding it when it is missing.
FormatCombo comboWith(QStringList items, const QString& stored)
{
    // The list is a copy; a non-empty stored format not in it is appended, so a stored "d.M.yyyy"
    // becomes the eighth date entry, while an empty one leaves the list as given with empty text.
    if (!stored.isEmpty() && !items.contains(stored))
        items.append(stored);
    return {items, stored};
}

QString formattedWithProgramDefault(const QString& format, const QDateTime& when, const QString& whenEmpty,
                                    const DisplayFormats& formats)
{
    // An empty format is replaced by the given fallback before formatting with the run's display
    // formats.
    return FormatDateTime(format.isEmpty() ? whenEmpty : format, when, formats.formatSettings());
}

// A separator box: its text is stored, its first character is used; an empty box
// returns to the system's separator.
void applySeparator(const QString& box, QString& stored, QChar& runTime, const QString& system)
{
    // With a box of ".", "." is stored and '.' used; with an empty box and an empty system
    // separator the character in use stays as it is.
    if (!box.isEmpty()) {
        stored = box;
        runTime = box.at(0);
    } else {
        stored.clear();
        runTime = system.isEmpty() ? runTime : system.at(0);
    }
}

// Whole formats are handled like separators, except an empty box always takes the system format,
// even an empty one.
void applyFormat(const QString& box, QString& stored, QString& runTime, const QString& system)
{
    if (!box.isEmpty()) {
        stored = box;
        runTime = box;
    } else {
        stored.clear();
        runTime = system;
    }
}

} // namespace

// Each entry gives the page, caption, widget name, target set and the member's bit; the WordWrap
// entry's member is not read because BoxChecked and SetBox use the WordWrap field. Built once, at
// the first call.
const std::vector<EditorOptionBox>& EditorOptionBoxes()
{
    using S = EditorOptionSet;
    static const std::vector<EditorOptionBox> boxes = {
        {"Format", "Colour Syntax", "chkColorSyntax", S::Memo, moColorSyntax},
        {"Format", "Word Wrap", "chkWordWrap", S::WordWrap, 0},
        {"Format", "Left Indent", "chkLeftIndent", S::Memo, moLeftIndent},
        {"Format", "Optimal Fill", "chkOptimalFill", S::Strings, soOptimalFill},
        {"Format", "Auto Indent", "chkAutoIndent", S::Strings, soAutoIndent},
        {"View", "Draw Gutter", "chkDrawGutter", S::Memo, moDrawGutter},
        {"View", "Thumb Tracking", "chkThumbTracking", S::Memo, moThumbTracking},
        {"View", "Line Numbers", "chkLineNumbers", S::Memo, moLineNumbers},
        {"View", "Line Numbers On Gutter", "chkLineNumbersOnGutter", S::Memo, moLineNumbersOnGutter},
        {"Edit", "Smart Tab", "chkSmartTab", S::Strings, soSmartTab},
        {"Edit", "Find Text At Cursor", "chkFindTextAtCursor", S::Strings, soFindTextAtCursor},
        {"Edit", "Persistent Blocks", "chkPersistentBlocks", S::Strings, soPersistentBlocks},
        {"Edit", "Overwrite Blocks", "chkOverwriteBlocks", S::Strings, soOverwriteBlocks},
        {"Edit", "Limit EOL", "chkLimitEOL", S::Strings, soLimitEOL},
        {"Edit", "Use Tab Character", "chkUseTabCharacter", S::Strings, soUseTabCharacter},
        {"Edit", "Disable Drag", "chkDisableDrag", S::Memo, moDisableDrag},
        {"Edit", "Group Undo", "chkGroupUndo", S::Strings, soGroupUndo},
        {"Edit", "Force Cut && Copy", "chkForceCutCopy", S::Strings, soForceCutCopy},
        {"Edit", "Back Unindents", "chkBackUnindents", S::Strings, soBackUnindents},
        {"Cursor", "Overwrite Caret", "chkOverwriteCaret", S::Memo, moOverwriteCaret},
        {"Cursor", "Disable Right Click Move", "chkDisableRightClickMove", S::Memo, moDisableRightClickMove},
        {"Cursor", "Notepad Cursor Style", "chkNotepadCursorStyle", S::Memo, moNotePadCursorStyle},
        {"Cursor", "Beyond File End", "chkBeyondFileEnd", S::Strings, soBeyondFileEnd},
        {"Cursor", "Cursor On Tabs", "chkCursorOnTabs", S::Strings, soCursorOnTabs},
        {"Selection", "Double Click Line", "chkDblClickLine", S::Memo, moDblClickLine},
        {"Selection", "Select Only Text", "chkSelectOnlyText", S::Memo, moSelectOnlyText},
        {"Selection", "Select Text Found", "chkSelectFoundText", S::Strings, soSelectFoundText},
    };
    return boxes;
}

// The numbers in the captions are display text only. Apply keeps exactly the interface members
// listed here.
const std::vector<InterfaceOptionBox>& InterfaceOptionBoxes()
{
    static const std::vector<InterfaceOptionBox> boxes = {
        {"Inline BLOB View", "TinyText fields (255)", "chkShowTinyText", ioShowTinyText},
        {"Inline BLOB View", "Text fields (65535)", "chkShowText", ioShowText},
        {"Inline BLOB View", "MediumText fields (16777215)", "chkShowMediumText", ioShowMediumText},
        {"Inline BLOB View", "LongText fields (4294967295)", "chkShowLongText", ioShowLongText},
        {"General Options", "Always Show Table Properties", "chkShowTableProps", ioShowTableProps},
        {"General Options", "Show Primary Key Warning", "chkShowPrimKeyWarning", ioShowPrimKeyWarning},
        {"General Options", "Use server side result sets", "chkSSResult", ioIncrementalResult},
    };
    return boxes;
}

// Each box names one target option of the default dump profile; Apply rebuilds the target options
// from these alone.
const std::vector<DumpDefaultsBox>& DumpDefaultsBoxes()
{
    static const std::vector<DumpDefaultsBox> boxes = {
        {"chkTablesCreate", "Create tables", toCreateTables},
        {"chkTableOptions", "Include all table create options", toTableCreateOptions},
        {"chkTablesDrop", "Drop tables before create", toDropTables},
        {"chkRecordsCreate", "Create records", toCreateRecords},
        {"chkRecordsDelayedInsert", "Use delayed insert", toDelayedInsert},
        {"chkRecordsCompleteInsert", "Use complete insert statements", toCompleteInsert},
        {"chkRecordsExtendedInsert", "Use extended insert statements", toExtendedInsert},
        {"chkRecordsLock", "Add locks when inserting records", toLockTables},
        {"chkDumpFile", "Dump to file", toDumpToFile},
        {"chkDumpServer", "Dump directly to server", toDumpToServer},
        {"chkConnTargetIgnoreErrors", "Continue on errors", toIgnoreErrors},
    };
    return boxes;
}

// Copies each value to edit, so nothing reaches the settings before Apply; the templates are not
// copied.
OptionsWork::OptionsWork(TAdminSettings& settings)
    : m_settings(settings)
{
    SampleScheme = settings.SyntaxScheme;
    SampleMemoOptions = settings.SQLMemoOptions;
    SampleStringsOptions = settings.SQLMemoStringsOptions;
    WordWrap = settings.SQLMemoWordWrap;
    BlockIndent = settings.SQLMemoBlockIndent;
    TabStops = settings.SQLMemoTabStops;
    Interface = settings.InterfaceOptions;
    DateSeparator = settings.DateSeparator;
    TimeSeparator = settings.TimeSeparator;
    Date
        = comboWith({"M/d/yyyy", "M/d/yy", "MM/dd/yy", "MM/dd/yyyy", "yy/MM/dd", "yyyy-MM-dd", "dd-MMM-yy"}, settings.FormatDate);
    Time = comboWith({"h:mm:ss", "hh:mm:ss", "h:mm:ss ampm", "hh:mm:ss ampm"}, settings.FormatTime);
    Integer = comboWith({}, settings.FormatInteger);
    // Integer and float start with empty lists, so they offer only the stored format when there is
    // one.
    Float = comboWith({}, settings.FormatFloat);
    DumpDefaults = settings.DefaultDumpProfile;
    // The dump boxes start from the default profile's target options.
    DumpBoxes.Load(DumpDefaults.TargetOptions);
}

bool OptionsWork::BoxChecked(const EditorOptionBox& box) const
{
    switch (box.set) {
    case EditorOptionSet::Memo:
        // The box's member is the bit index in the set the box names.
        return SampleMemoOptions.test(size_t(box.member));
    case EditorOptionSet::Strings:
        return SampleStringsOptions.test(size_t(box.member));
    case EditorOptionSet::WordWrap:
        return WordWrap;
    }
    // Reached only by a value outside the three sets.
    return false;
}

void OptionsWork::SetBox(const EditorOptionBox& box, bool checked)
{
    switch (box.set) {
    case EditorOptionSet::Memo:
        SampleMemoOptions.set(size_t(box.member), checked);
        break;
    case EditorOptionSet::Strings:
        SampleStringsOptions.set(size_t(box.member), checked);
        break;
    case EditorOptionSet::WordWrap:
        WordWrap = checked;
        break;
    }
}

QStringList OptionsWork::TemplateNames() const
{
    QStringList names;
    for (const TCodeTemplate& item : m_settings.CodeTemplates.Items)
        names.append(item.Name);
    return names;
}

void OptionsWork::writeBackTemplate(const TemplateEdits& edits)
{
    auto& items = m_settings.CodeTemplates.Items;
    // With -1 or an index outside the list there is no template to write into.
    if (m_editedTemplate < 0 || size_t(m_editedTemplate) >= items.size())
        return;
    TCodeTemplate& item = items[size_t(m_editedTemplate)];
    // The code is taken only when the editor reports it modified; name and description whenever
    // they differ.
    if (edits.CodeModified)
        item.Code = edits.Code;
    if (edits.Name != item.Name)
        item.Name = edits.Name;
    if (edits.Description != item.Description)
        item.Description = edits.Description;
}

TemplateView OptionsWork::SelectTemplate(int selected, const TemplateEdits& edits)
{
    const auto& items = m_settings.CodeTemplates.Items;
    // With no templates nothing is written back and no template is open.
    if (items.empty()) {
        m_editedTemplate = -1;
        return {};
    }
    // The edits belong to the template open until now, so they are written back before
    // m_editedTemplate moves to the new selection.
    writeBackTemplate(edits);
    // An out-of-range selection, such as -1, leaves no template open and returns an empty view.
    if (selected < 0 || size_t(selected) >= items.size()) {
        m_editedTemplate = -1;
        return {};
    }
    m_editedTemplate = selected;
    const TCodeTemplate& item = items[size_t(selected)];
    return {item.Name, item.Description, item.Code};
}

bool OptionsWork::AddTemplate(const QString& answer)
{
    // A blank or all-space answer adds nothing; otherwise the answer becomes both name and
    // description, the code starts empty, and the new template is not selected.
    if (answer.trimmed().isEmpty())
        return false;
    m_settings.CodeTemplates.Items.push_back({answer, answer, QString()});
    return true;
}

int OptionsWork::DeleteTemplate(int selected, TemplateView& view)
{
    auto& items = m_settings.CodeTemplates.Items;
    // An out-of-range selection changes nothing and leaves the view as it was.
    if (selected < 0 || size_t(selected) >= items.size())
        return selected;
    items.erase(items.begin() + selected);
    // Cleared before SelectTemplate so its empty edits are not written over the template that has
    // moved into the deleted one's index.
    m_editedTemplate = -1;
    // The previous template is selected: deleting index 2 of five selects 1, deleting index 0
    // selects the new first, and deleting the only one gives -1 and an empty view.
    const int next = items.empty() ? -1 : std::max(selected - 1, 0);
    view = SelectTemplate(next, {});
    return next;
}

FormatSamples OptionsWork::Samples(const QDateTime& now) const
{
    FormatSamples samples;
    // An empty box stands for the program's own format.
    samples.Date
        = formattedWithProgramDefault(Date.Text, QDateTime(now.date(), QTime(0, 0)), QStringLiteral("ddddd"), m_settings.Display);
    // The date sample above is taken at midnight of the given day; the time sample at the given
    // moment itself.
    samples.Time = formattedWithProgramDefault(Time.Text, now, QStringLiteral("tt"), m_settings.Display);
    // A format the grids' formatter cannot read shows kFormatError instead of a sample.
    samples.Integer = FormatNumberSample(Integer.Text, kIntegerSample).value_or(kFormatError);
    samples.Float = FormatNumberSample(Float.Text, kFloatSample).value_or(kFormatError);
    return samples;
}

void OptionsWork::Apply(const TemplateEdits& edits)
{
    // Written back first so the open template's edits count without another selection.
    writeBackTemplate(edits);
    TAdminSettings& s = m_settings;
    s.SyntaxScheme = SampleScheme;
    s.SQLMemoOptions = SampleMemoOptions;
    s.SQLMemoStringsOptions = SampleStringsOptions;
    s.SQLMemoWordWrap = WordWrap;
    s.SQLMemoBlockIndent = BlockIndent;
    s.SQLMemoTabStops = TabStops;

    // Rebuilt from the box table, so only the listed interface members survive Apply.
    s.InterfaceOptions.reset();
    for (const InterfaceOptionBox& box : InterfaceOptionBoxes())
        if (Interface.test(box.member))
            s.InterfaceOptions.set(box.member);

    TMySQLDumpOptions& profile = s.DefaultDumpProfile;
    // Source options are cleared and target options taken from the boxes; profile fields outside
    // the list below keep their values.
    profile.SourceOptions.reset();
    profile.TargetOptions.reset();
    for (const DumpDefaultsBox& box : DumpDefaultsBoxes())
        if (DumpBoxes.Checked(box.option))
            profile.TargetOptions.set(box.option);
    profile.DumpFile = DumpDefaults.DumpFile;
    profile.TargetServer = DumpDefaults.TargetServer;
    profile.TargetPort = DumpDefaults.TargetPort;
    profile.TargetUserName = DumpDefaults.TargetUserName;
    profile.TargetPwd = DumpDefaults.TargetPwd;
    profile.TargetDatabase = DumpDefaults.TargetDatabase;
    profile.TargetCompression = DumpDefaults.TargetCompression;

    DisplayFormats& formats = s.Display;
    // The stored strings and the run's display formats change together, so the new formats take
    // effect in this run.
    applySeparator(DateSeparator, s.DateSeparator, formats.DateSeparator, s.SystemDateSeparator);
    applySeparator(TimeSeparator, s.TimeSeparator, formats.TimeSeparator, s.SystemTimeSeparator);
    applyFormat(Date.Text, s.FormatDate, formats.ShortDateFormat, s.SystemDateFormat);
    applyFormat(Time.Text, s.FormatTime, formats.LongTimeFormat, s.SystemTimeFormat);
    // Number formats are only stored; no run-time format changes here.
    s.FormatInteger = Integer.Text;
    s.FormatFloat = Float.Text;
}

std::optional<QString> FormatNumberSample(const QString& format, double value)
{
    // Sections, exponents and quoted text are not read by the grids' formatter:
    // a sample of them would show what the grids never will.
    static const QRegularExpression unsupported(QStringLiteral("[;Ee\"']"));
    // A format with a ';', for example, gives no sample, which Samples shows as kFormatError.
    if (format.contains(unsupported))
        return std::nullopt;
    return FormatNumberPattern(format, value);
}

OptionsPlacement OptionsPlacement::Read(SettingsStore& store)
{
    const QString key = RegKeyBase + QLatin1Char('/') + kOptionsFormPos;
    OptionsPlacement placement;
    // Geometry is kept as base64 text; a missing value gives an empty geometry, and missing pages
    // give 0.
    placement.Geometry = QByteArray::fromBase64(store.readString(key, kPlacementValue).value_or(QString()).toLatin1());
    placement.Page = store.readInteger(key, kPageValue).value_or(0);
    placement.EditPage = store.readInteger(key, kEditPageValue).value_or(0);
    return placement;
}

void OptionsPlacement::Write(SettingsStore& store) const
{
    const QString key = RegKeyBase + QLatin1Char('/') + kOptionsFormPos;
    // The key is created before writing into it; the geometry goes out in the same base64 Latin-1
    // form Read decodes.
    store.createKey(key);
    store.writeString(key, kPlacementValue, QString::fromLatin1(Geometry.toBase64()));
    store.writeInteger(key, kPageValue, Page);
    store.writeInteger(key, kEditPageValue, EditPage);
}

} // namespace quarim
