#pragma once

#include "admin/shell/dumpprofiles.h"
#include "admin/shell/dumpsetup.h"
#include "admin/shell/settypes.h"
#include "admin/shell/syntaxscheme.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace quarim {

class SettingsStore;
class TAdminSettings;

// Which setting an editor option box stands for.
enum class EditorOptionSet { Memo, Strings, WordWrap };

struct EditorOptionBox {
    const char* group;
    const char* caption;
    const char* control;
    EditorOptionSet set;
    int member; // unused for WordWrap
};

// The "Editor Options" boxes in the order the page shows them.
const std::vector<EditorOptionBox>& EditorOptionBoxes();

struct InterfaceOptionBox {
    const char* group;
    const char* caption;
    const char* control;
    TInterfaceOption member;
};

// The seven interface boxes of the "View" page.
const std::vector<InterfaceOptionBox>& InterfaceOptionBoxes();

// The option boxes of the "Dump Defaults" page, as on the dump dialog's target page.
struct DumpDefaultsBox {
    const char* control;
    const char* caption;
    mysqlaccess::TMySQLDumpTrgOption option;
};
const std::vector<DumpDefaultsBox>& DumpDefaultsBoxes();

inline const QString kFormatError = QStringLiteral("Error, please try again");
inline const QString kOptionsFormPos = QStringLiteral("Options_Form_Pos");

// One editable format box of the "View" page: its list and its text.
struct FormatCombo {
    QStringList Items;
    QString Text;
};

// What the template boxes show.
struct TemplateView {
    QString Name;
    QString Description;
    QString Code;
};

// What the template boxes hold when the dialog writes them back.
struct TemplateEdits {
    QString Name;
    QString Description;
    QString Code;
    bool CodeModified = false;
};

struct FormatSamples {
    QString Date;
    QString Time;
    QString Integer;
    QString Float;
};

// The options dialog without its window: the values its controls show, the code
// template edits, the format samples and what OK applies. Nothing reaches the
// settings before Apply, except the code templates, which are edited in place.
class OptionsWork {
public:
    explicit OptionsWork(TAdminSettings& settings);

    // The sample editor's state, which also is what the option boxes show.
    TMemoOptions SampleMemoOptions;
    TStringsOptions SampleStringsOptions;
    bool WordWrap = false;
    QString BlockIndent;
    QString TabStops;
    TSyntaxScheme SampleScheme;

    bool BoxChecked(const EditorOptionBox& box) const;
    void SetBox(const EditorOptionBox& box, bool checked);

    TInterfaceOptions Interface;
    QString DateSeparator;
    QString TimeSeparator;
    FormatCombo Date;
    FormatCombo Time;
    FormatCombo Integer;
    FormatCombo Float;

    // The dump defaults page: its values and its option boxes with their rules.
    TMySQLDumpOptions DumpDefaults;
    DumpOptionBoxes DumpBoxes;

    // Code templates, edited in the program's list at once.
    QStringList TemplateNames() const;
    int EditedTemplate() const { return m_editedTemplate; }
    // A click in the list or leaving a template box: writes back the edits of the
    // template being edited, then shows the selected one (-1: none; the boxes are
    // emptied and no template is being edited).
    TemplateView SelectTemplate(int selected, const TemplateEdits& edits);
    // Blanks only add nothing; the selection stays.
    bool AddTemplate(const QString& answer);
    // Returns the new selection (-1: none) and what the boxes show.
    int DeleteTemplate(int selected, TemplateView& view);

    FormatSamples Samples(const QDateTime& now) const;

    // Everything the controls hold into the settings and the program's date and
    // time formats; the edits still in the template boxes are written back first.
    void Apply(const TemplateEdits& edits);

private:
    void writeBackTemplate(const TemplateEdits& edits);

    TAdminSettings& m_settings;
    int m_editedTemplate = -1;
};

// A number in a display format as the data grids show it; nullopt when the grids'
// formatter does not read that format.
std::optional<QString> FormatNumberSample(const QString& format, double value);

// The dialog's placement and the active page of both page controls, kept under
// "Options_Form_Pos".
struct OptionsPlacement {
    QByteArray Geometry;
    int Page = 0;
    int EditPage = 0;

    static OptionsPlacement Read(SettingsStore& store);
    void Write(SettingsStore& store) const;
};

} // namespace quarim
