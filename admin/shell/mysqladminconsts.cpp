/*
 * Holds the program-wide settings and moves them between the settings store, the files in the
 * program folder and the run's display formats. The constructor starts from the built-in syntax
 * scheme, loads the scheme file, derives the reserved words from it, reads every stored value with
 * LoadSettings and then lays the stored formats over the system's. SaveSettings writes the same
 * values back, and writes the code templates file only when its text changed and the file was read
 * at start. Finish runs SaveSettings, writes back the external tools if they were made, saves the
 * store file, and reports each failure on its own line.
 */
#include "admin/shell/mysqladminconsts.h"

#include "admin/shell/displayformats.h"

#include <QFile>

#include <tuple>

namespace quarim {
namespace {

const QString kSchemeFile = QStringLiteral("Quarim.sch");
const QString kTemplatesFile = QStringLiteral("CodeTemplates.txt");
const QString kDefaultBlockIndent = QStringLiteral("2");
const QString kDefaultTabStops = QStringLiteral("2,4,6,8,10");
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

// Builds a set by setting the bit of each ordinal; an empty list gives the empty set, and a
// repeated ordinal is simply set again.
TSetValue members(std::initializer_list<int> ordinals)
{
    TSetValue value;
    for (const int ordinal : ordinals)
        value.set(size_t(ordinal));
    return value;
}

} // namespace

TMemoOptions TAdminSettings::DefaultMemoOptions()
{
    return members({moDrawGutter, moThumbTracking, moColorSyntax, moLineNumbers, moLineNumbersOnGutter});
}

TStringsOptions TAdminSettings::DefaultStringsOptions()
{
    return members({soBackUnindents, soGroupUndo, soAutoIndent, soFindTextAtCursor, soOverwriteBlocks, soLimitEOL});
}

TInterfaceOptions TAdminSettings::DefaultInterfaceOptions()
{
    return members({ioShowPrimKeyWarning});
}

TAdminSettings::TAdminSettings(SettingsStore& store, QString programFolder)
    : m_store(store)
    , m_programFolder(std::move(programFolder))
{
    // The built-in scheme goes in first so that a missing or unreadable scheme file leaves it in
    // use.
    SyntaxScheme = TSyntaxScheme::defaultScheme();
    UseInteractiveClient = 1;
    LoadSyntaxScheme();
    // Derived only after LoadSyntaxScheme, so the words follow the scheme the file supplied.
    ReservedWordList = GetReservedWords(SyntaxScheme);
    DefaultDumpProfile.Name = QStringLiteral("Default");
    LoadSettings();
    // Must follow LoadSettings: it reads the format and separator strings that LoadSettings fills.
    applyDisplayFormats();
}

void TAdminSettings::LoadSyntaxScheme()
{
    const QString name = m_programFolder + QLatin1Char('/') + kSchemeFile;
    // A scheme file that loads replaces the built-in scheme; one that exists but cannot be read
    // keeps it and adds one text to LoadProblems.
    const TSchemeFileLoad load = SyntaxScheme.loadFromFile(name);
    if (load.missing)
        // Only a copy of the built-in scheme to start editing from: where the folder
        // cannot be written nothing is lost, and the editor names the file when it saves.
        std::ignore = SyntaxScheme.saveToFile(name);
    else if (!load.loaded())
        m_loadProblems << QStringLiteral("Cannot read the syntax scheme file \"%1\": %2. The built-in scheme is used, "
                                         "and the file is left as it is.")
                              .arg(name, load.error);
}

QString TAdminSettings::templatesFile() const
{
    return m_programFolder + QLatin1Char('/') + kTemplatesFile;
}

void TAdminSettings::LoadSettings()
{
    const QString& key = RegKeyBase;
    m_store.createKey(key);
    // The store gives no value for an absent name, and the fallbacks below apply only then: a name
    // stored with an empty string keeps that empty string.
    const auto value = [&](const char* name) { return m_store.readString(key, QLatin1String(name)); };
    const auto set = [&](const char* name, const TTypeInfo& type, const TSetValue& fallback) {
        const std::optional<QString> text = value(name);
        // An absent name gives the default set; stored text is handed to SetFromText together with
        // that default.
        return text ? SetFromText(*text, type, fallback) : fallback;
    };
    SQLMemoOptions = set("SQLMemoOptions", MemoOptionsType(), DefaultMemoOptions());
    SQLMemoStringsOptions = set("SQLMemoStringsOptions", StringsOptionsType(), DefaultStringsOptions());
    InterfaceOptions = set("InterfaceOptions", InterfaceOptionsType(), DefaultInterfaceOptions());
    SQLMemoBlockIndent = value("SQLMemoBlockIndent").value_or(kDefaultBlockIndent);
    // The default "2,4,6,8,10" passes the check below because its 10 has no comma after it.
    SQLMemoTabStops = value("SQLMemoTabStops").value_or(kDefaultTabStops);
    // A zero stop (also the 0 of "10,") would stall the editor's tab.
    if (SQLMemoTabStops.contains(QStringLiteral("0,")))
        SQLMemoTabStops = kDefaultTabStops;
    // Only the exact text "true" turns word wrap on; an absent value or any other text leaves it
    // off.
    SQLMemoWordWrap = value("SQLMemoWordWrap") == kTrue;

    // The system's values are kept apart from the stored ones so that an emptied box in the
    // options dialog can return to them.
    const DisplayFormats system = DisplayFormats::system();
    SystemDateSeparator = system.DateSeparator;
    SystemTimeSeparator = system.TimeSeparator;
    SystemDateFormat = system.ShortDateFormat;
    SystemTimeFormat = system.LongTimeFormat;
    // An empty string here means no stored override; applyDisplayFormats then keeps the system's
    // value.
    DateSeparator = value("DateSeparator").value_or(QString());
    TimeSeparator = value("TimeSeparator").value_or(QString());
    FormatDate = value("FormatDate").value_or(QString());
    FormatTime = value("FormatTime").value_or(QString());
    FormatInteger = value("FormatInteger").value_or(QString());
    FormatFloat = value("FormatFloat").value_or(QString());

    // Cleared first so a repeated LoadSettings does not add each profile twice; each subkey name
    // under the profiles key becomes one profile read from that key.
    DumpProfiles.Clear();
    m_store.createKey(RegKeyDumpProfiles);
    for (const QString& name : m_store.subKeyNames(RegKeyDumpProfiles))
        ReadDumpProfile(*DumpProfiles.AddProfile(name), m_store, RegKeyDumpProfiles);
    m_store.createKey(RegKeyDumpOptions);
    // The default profile lives in the DumpOptions key itself, the parent of the profiles key.
    ReadDumpProfile(DefaultDumpProfile, m_store, RegKeyDumpOptions);

    // Reset so that a repeated load starts with no refusal and no remembered file text.
    m_templatesRefusal.clear();
    m_templatesOnDisk.reset();
    // When the file cannot be read, the reason and the templates as they stand after the failed
    // load are kept; SaveSettings compares against that text.
    if (const platform::Outcome loaded = CodeTemplates.loadFromFile(templatesFile()); !loaded) {
        m_templatesRefusal = loaded.reason();
        m_templatesAtStart = CodeTemplates.toText();
        m_loadProblems << QStringLiteral("Cannot read the code templates file \"%1\": %2. The file is left as it is, "
                                         "and code templates changed in this run are not saved.")
                              .arg(templatesFile(), m_templatesRefusal);
    } else if (QFile::exists(templatesFile())) {
        // With no file on disk m_templatesOnDisk stays empty, so it equals no text and the first
        // SaveSettings writes the file.
        m_templatesOnDisk = CodeTemplates.toText();
    }
}

void TAdminSettings::applyDisplayFormats()
{
    DisplayFormats& formats = Display;
    // Only non-empty stored values replace the system's; a separator uses its first character, so
    // a stored "-." gives '-'.
    if (!FormatDate.isEmpty())
        formats.ShortDateFormat = FormatDate;
    if (!FormatTime.isEmpty())
        formats.LongTimeFormat = FormatTime;
    if (!DateSeparator.isEmpty())
        formats.DateSeparator = DateSeparator.at(0);
    if (!TimeSeparator.isEmpty())
        formats.TimeSeparator = TimeSeparator.at(0);
}

platform::Outcome TAdminSettings::SaveSettings()
{
    const QString& key = RegKeyBase;
    m_store.createKey(key);
    // Each value is written as text in the form LoadSettings reads back.
    m_store.writeString(key, QStringLiteral("SQLMemoOptions"), SetToString(MemoOptionsType(), SQLMemoOptions));
    m_store.writeString(key, QStringLiteral("SQLMemoStringsOptions"), SetToString(StringsOptionsType(), SQLMemoStringsOptions));
    m_store.writeString(key, QStringLiteral("InterfaceOptions"), SetToString(InterfaceOptionsType(), InterfaceOptions));
    m_store.writeString(key, QStringLiteral("SQLMemoBlockIndent"), SQLMemoBlockIndent);
    m_store.writeString(key, QStringLiteral("SQLMemoTabStops"), SQLMemoTabStops);
    m_store.writeString(key, QStringLiteral("SQLMemoWordWrap"), SQLMemoWordWrap ? kTrue : kFalse);
    m_store.writeString(key, QStringLiteral("DateSeparator"), DateSeparator);
    m_store.writeString(key, QStringLiteral("TimeSeparator"), TimeSeparator);
    m_store.writeString(key, QStringLiteral("FormatDate"), FormatDate);
    m_store.writeString(key, QStringLiteral("FormatTime"), FormatTime);
    m_store.writeString(key, QStringLiteral("FormatInteger"), FormatInteger);
    m_store.writeString(key, QStringLiteral("FormatFloat"), FormatFloat);

    // Deleted profiles go with the whole key.
    m_store.deleteKey(RegKeyDumpOptions);
    // Recreated after the delete; each profile is written under it, then the default profile into
    // the DumpOptions key.
    m_store.createKey(RegKeyDumpProfiles);
    for (int i = 0; i < DumpProfiles.Count(); ++i)
        WriteDumpProfile(*DumpProfiles.GetItem(i), m_store, RegKeyDumpProfiles);
    WriteDumpProfile(DefaultDumpProfile, m_store, RegKeyDumpOptions);

    // What a refused file holds was never read: it stays as it is.
    if (!m_templatesRefusal.isEmpty()) {
        // Unchanged templates are no failure even though the file was refused; any change is
        // reported with the file name and the refusal reason.
        if (CodeTemplates.toText() == m_templatesAtStart)
            return {};
        return platform::Outcome::failed(
            QStringLiteral("The code templates changed in this run are not saved: the file \"%1\" was not read at start (%2).")
                .arg(templatesFile(), m_templatesRefusal));
    }
    // An end that changed none (a scheduler's dump, say) writes nothing.
    if (m_templatesOnDisk == CodeTemplates.toText())
        return {};
    if (const platform::Outcome saved = CodeTemplates.saveToFile(templatesFile()); !saved)
        return platform::Outcome::failed(saved.text(QStringLiteral("Cannot write the code templates file"), templatesFile()));
    // Remembered after a successful write so a later save with no further change writes nothing.
    m_templatesOnDisk = CodeTemplates.toText();
    return {};
}

platform::Outcome TAdminSettings::Finish()
{
    QStringList failures;
    // A failed SaveSettings does not stop the steps below; the store file is still saved.
    if (const platform::Outcome saved = SaveSettings(); !saved)
        failures << saved.reason();
    if (m_exTools)
        m_exTools->WriteBack();
    // What this run changed, into the file as it is now: another Quarim may have
    // saved since this one read it. A store that could not be read is not written
    // over; that was told at start.
    if (!m_store.saveChanges() && !m_store.saveErrorText().isEmpty())
        failures << QStringLiteral("Cannot write the settings file \"%1\": %2").arg(m_store.filePath(), m_store.saveErrorText());
    // A saveChanges that fails with no error text adds no line, so the result can still be
    // success.
    if (failures.isEmpty())
        return {};
    // Failures are joined one per line, SaveSettings' first, then the store file's.
    return platform::Outcome::failed(failures.join(QLatin1Char('\n')));
}

TExTools& TAdminSettings::GetExTools()
{
    // Made from the store at the first call only; Finish writes the tools back only when this has
    // run.
    if (!m_exTools)
        m_exTools = std::make_unique<TExTools>(m_store);
    return *m_exTools;
}

} // namespace quarim
