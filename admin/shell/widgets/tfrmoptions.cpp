/*
 * Builds the options dialog over m_work, a working copy made from the admin settings, with tabs
 * for SQL editor colours and options, code templates, dump defaults, and view formats and
 * interface flags. Each control writes its edits straight into m_work through a lambda. The show
 * methods write m_work back into the controls with m_showing raised, so the change signals this
 * causes are ignored. A sample SQL memo with its own highlighter shows colour and wrap choices at
 * once. OK applies and saves the colour scheme, then applies m_work with the template boxes. done
 * stores the window's geometry and tabs however the dialog closes.
 */
#include "admin/shell/widgets/tfrmoptions.h"

#include "admin/shell/dumpsetup.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/widgets/sqlhighlighter.h"
#include "admin/shell/widgets/tschemeeditor.h"
#include "platform/uiservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace quarim {
namespace {

using namespace mysqlaccess;

// Scheme file name, joined to the program folder when the scheme editor is set up below.
const QString kSchemeFile = QStringLiteral("Quarim.sch");

// The sample text of the "SQL Edit" page.
const QStringList kSampleLines = {
    QStringLiteral("SELECT Name, Address, IdNumber"),
    QStringLiteral("FROM MyTable"),
    QStringLiteral("WHERE Name = 'Name' AND IdNumber = 123"),
    QStringLiteral("ORDER BY Name, IdNumber DESC;"),
    QStringLiteral("# You can type your own statments to see how it will look"),
    QStringLiteral("INSERT INTO MyTable (0, 'Name', 'Address', 0x12345678, 123, 3.5e+5);"),
    QStringLiteral("/*"),
    QStringLiteral("Multi Line Comment"),
    QStringLiteral("*/"),
};

// OK and Cancel are speed buttons: they never take the focus, so pressing one
// does not count as leaving a template box.
QPushButton* speedButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLineEdit* namedEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TfrmOptions::TfrmOptions(platform::UiService& ui, TAdminSettings& settings, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_settings(settings)
    , m_work(settings)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setDocumentMode(true);
    // All pages must exist before restorePlacement, which checks the stored tab indexes against
    // the tab counts, and before the scheme editor made by colorCodingPage is used below.
    PageControl->addTab(sqlEditPage(), QStringLiteral("&SQL Edit"));
    PageControl->addTab(dumpDefaultsPage(), QStringLiteral("&Dump Defaults"));
    PageControl->addTab(viewPage(), QStringLiteral("&View"));

    auto* cmdOK = speedButton(this, "cmdOK", QStringLiteral("&OK"));
    auto* cmdCancel = speedButton(this, "cmdCancel", QStringLiteral("&Cancel"));
    connect(cmdOK, &QPushButton::clicked, this, &TfrmOptions::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmOptions::cmdCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);

    restorePlacement();

    // The sample's colours come from its own copy of the scheme, which the scheme
    // editor edits and OK makes the program's.
    m_schemeEditor->SetScheme(m_work.SampleScheme);
    // cmdOKClick saves the edited scheme to this path.
    m_schemeEditor->Edit().FileName = m_settings.ProgramFolder() + QLatin1Char('/') + kSchemeFile;
    // Each apply in the scheme editor re-colours the sample at once.
    m_schemeEditor->OnApplied = [this] { showSampleOptions(); };

    // The flag keeps the toggled handlers from writing each box back into m_work and redrawing the
    // sample once per box; showSampleOptions then runs once below.
    m_showing = true;
    for (auto [box, option] : m_editorBoxes)
        box->setChecked(m_work.BoxChecked(*option));
    txtBlockIndent->setText(m_work.BlockIndent);
    txtTabStops->setText(m_work.TabStops);
    // The interface boxes are looked up by the object names that viewPage gave them from the same
    // table.
    for (const InterfaceOptionBox& option : InterfaceOptionBoxes())
        findChild<QCheckBox*>(QLatin1String(option.control))->setChecked(m_work.Interface.test(option.member));
    edtDateSeparator->setText(m_work.DateSeparator);
    edtTimeSeparator->setText(m_work.TimeSeparator);
    m_showing = false;
    showSampleOptions();
    showDumpDefaults();
    lstCodeTemplates->addItems(m_work.TemplateNames());
    // The sample labels did not all exist while the format combos were filled, so the samples are
    // first drawn here.
    ShowFormatSamples();
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::restorePlacement()
{
    // An empty stored geometry keeps the default size. Indexes outside the current tab counts,
    // such as -1, are ignored and leave the current tab.
    const OptionsPlacement placement = OptionsPlacement::Read(m_settings.Store());
    if (!placement.Geometry.isEmpty())
        restoreGeometry(placement.Geometry);
    if (placement.Page >= 0 && placement.Page < PageControl->count())
        PageControl->setCurrentIndex(placement.Page);
    if (placement.EditPage >= 0 && placement.EditPage < pgcSQLEdit->count())
        pgcSQLEdit->setCurrentIndex(placement.EditPage);
}

void TfrmOptions::done(int result)
{
    // OK, Cancel, Esc and the close box all end in done, so the placement is stored even when the
    // dialog is cancelled.
    OptionsPlacement placement;
    placement.Geometry = saveGeometry();
    placement.Page = PageControl->currentIndex();
    placement.EditPage = pgcSQLEdit->currentIndex();
    placement.Write(m_settings.Store());
    QDialog::done(result);
}

QWidget* TfrmOptions::sqlEditPage()
{
    auto* page = new QWidget;
    pgcSQLEdit = new QTabWidget(page);
    pgcSQLEdit->setObjectName(QStringLiteral("pgcSQLEdit"));
    pgcSQLEdit->addTab(colorCodingPage(), QStringLiteral("Color Coding"));
    pgcSQLEdit->addTab(editorOptionsPage(), QStringLiteral("Editor Options"));
    pgcSQLEdit->addTab(codeTemplatesPage(), QStringLiteral("Code Templates"));
    mmoSQL = new QPlainTextEdit(page);
    mmoSQL->setObjectName(QStringLiteral("mmoSQL"));
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    mmoSQL->setFont(fixed);
    mmoSQL->setPlainText(kSampleLines.join(QLatin1Char('\n')));
    // The highlighter works on the memo's document; showSampleOptions gives it either the sample
    // scheme or a default one.
    spSQL = new SqlHighlighter(mmoSQL->document());
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(pgcSQLEdit);
    layout->addWidget(mmoSQL, 1);
    return page;
}

QWidget* TfrmOptions::colorCodingPage()
{
    auto* page = new QWidget;
    pnlSyntaxEd = new QWidget(page);
    pnlSyntaxEd->setObjectName(QStringLiteral("pnlSyntaxEd"));
    m_schemeEditor = new TSchemeEditor(m_ui, pnlSyntaxEd);
    auto* panelLayout = new QVBoxLayout(pnlSyntaxEd);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_schemeEditor);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(pnlSyntaxEd);
    return page;
}

QWidget* TfrmOptions::editorOptionsPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    std::map<QString, QVBoxLayout*> groups;
    // order fixes the order in which the group boxes are made, and cells gives each its grid cell.
    const QStringList order = {"Format", "View", "Edit", "Cursor", "Selection"};
    const std::map<QString, std::pair<int, int>> cells
        = {{"Format", {0, 0}}, {"View", {1, 0}}, {"Edit", {0, 1}}, {"Cursor", {0, 2}}, {"Selection", {1, 2}}};
    for (const QString& name : order) {
        auto* box = new QGroupBox(name, page);
        groups[name] = new QVBoxLayout(box);
        const auto [row, column] = cells.at(name);
        // Example: Edit goes to row 0, column 1 with a row span of 2, standing beside Format and
        // View, which stack in column 0. Selection sits under Cursor in column 2.
        grid->addWidget(box, row, column, name == QLatin1String("Edit") ? 2 : 1, 1);
    }
    for (const EditorOptionBox& option : EditorOptionBoxes()) {
        auto* box = new QCheckBox(QString::fromUtf8(option.caption), page);
        box->setObjectName(QLatin1String(option.control));
        // The map and the lambda below keep the address of the table entry from EditorOptionBoxes,
        // so that entry must outlive the dialog.
        m_editorBoxes[box] = &option;
        // at throws if a table entry names a group other than the five made above.
        groups.at(QLatin1String(option.group))->addWidget(box);
        // The sample takes each change at once.
        connect(box, &QCheckBox::toggled, this, [this, &option](bool checked) {
            // Ignored while the constructor or another show step sets the boxes from m_work.
            if (m_showing)
                return;
            m_work.SetBox(option, checked);
            showSampleOptions();
        });
    }
    txtBlockIndent = namedEdit(page, "txtBlockIndent");
    txtTabStops = namedEdit(page, "txtTabStops");
    // textEdited fires only on typing, not on setText, so filling these edits from m_work writes
    // nothing back.
    connect(txtBlockIndent, &QLineEdit::textEdited, this, [this](const QString& text) { m_work.BlockIndent = text; });
    connect(txtTabStops, &QLineEdit::textEdited, this, [this](const QString& text) { m_work.TabStops = text; });
    auto* cursor = groups.at(QStringLiteral("Cursor"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Block Indent"), txtBlockIndent);
    form->addRow(QStringLiteral("Tab Stops"), txtTabStops);
    cursor->addLayout(form);
    // A stretch under each group keeps its boxes at the top of its cell.
    for (auto& [name, layout] : groups)
        layout->addStretch();
    return page;
}

QWidget* TfrmOptions::codeTemplatesPage()
{
    auto* page = new QWidget;
    lstCodeTemplates = new QListWidget(page);
    lstCodeTemplates->setObjectName(QStringLiteral("lstCodeTemplates"));
    txtTemplateName = namedEdit(page, "txtTemplateName");
    txtTemplateDescription = namedEdit(page, "txtTemplateDescription");
    mmoTemplateCode = new QPlainTextEdit(page);
    mmoTemplateCode->setObjectName(QStringLiteral("mmoTemplateCode"));
    // Tab is typed into the template code instead of moving the focus.
    mmoTemplateCode->setTabChangesFocus(false);
    mmoTemplateCode->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* cmdAdd = new QPushButton(QStringLiteral("Add"), page);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    auto* cmdDelete = new QPushButton(QStringLiteral("Delete"), page);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    connect(lstCodeTemplates, &QListWidget::currentRowChanged, this, [this] {
        if (!m_showing)
            lstCodeTemplatesClick();
    });
    connect(cmdAdd, &QPushButton::clicked, this, &TfrmOptions::cmdAddClick);
    connect(cmdDelete, &QPushButton::clicked, this, &TfrmOptions::cmdDeleteClick);
    // All three template boxes report their focus changes to eventFilter, so leaving any of them
    // commits the template.
    for (QWidget* box : {static_cast<QWidget*>(txtTemplateName), static_cast<QWidget*>(txtTemplateDescription),
                         static_cast<QWidget*>(mmoTemplateCode)})
        box->installEventFilter(this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Templates"), page));
    left->addWidget(lstCodeTemplates, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(cmdAdd);
    listButtons->addWidget(cmdDelete);
    left->addLayout(listButtons);
    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("Template Name"), txtTemplateName);
    right->addRow(QStringLiteral("Template Description"), txtTemplateDescription);
    right->addRow(QStringLiteral("Template Code"), mmoTemplateCode);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);
    return page;
}

bool TfrmOptions::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a template box writes its edits back as a click in the list does.
    if (event->type() == QEvent::FocusOut && !m_showing)
        lstCodeTemplatesClick();
    // The event is always passed on, so the box still handles losing the focus itself.
    return QDialog::eventFilter(watched, event);
}

// Binds an edit to one QString member of the dump defaults through a pointer to member.
// m_dumpEdits keeps the pair so showDumpDefaults can write that member back into the edit.
QLineEdit* TfrmOptions::dumpEdit(const char* name, QString TMySQLDumpOptions::*field)
{
    auto* edit = namedEdit(this, name);
    m_dumpEdits[edit] = field;
    // Example: the edit made with &TMySQLDumpOptions::TargetServer writes each typed change to
    // m_work.DumpDefaults.TargetServer.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { m_work.DumpDefaults.*field = text; });
    return edit;
}

QWidget* TfrmOptions::dumpDefaultsPage()
{
    auto* page = new QWidget;
    // boxes maps each option to its checkbox, so the layout below can place them in its own order,
    // whatever the table's order is.
    std::map<TMySQLDumpTrgOption, QCheckBox*> boxes;
    for (const DumpDefaultsBox& option : DumpDefaultsBoxes()) {
        auto* box = new QCheckBox(QString::fromUtf8(option.caption), page);
        box->setObjectName(QLatin1String(option.control));
        boxes[option.option] = box;
        m_dumpBoxes[box] = option.option;
        const TMySQLDumpTrgOption member = option.option;
        // clicked fires only on a user click, not on setChecked, so the redraw in showDumpDefaults
        // does not come back here. Each click redraws all boxes because their enabled states are
        // read again from m_work.
        connect(box, &QCheckBox::clicked, this, [this, member](bool checked) {
            m_work.DumpBoxes.Set(member, checked);
            showDumpDefaults();
        });
    }
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Database name"), dumpEdit("edtConnTargetDatabaseName", &TMySQLDumpOptions::TargetDatabase));
    layout->addLayout(form);

    auto* tables = new QGroupBox(QStringLiteral("Table Options"), page);
    auto* tableLayout = new QVBoxLayout(tables);
    // at throws if the table has no box for one of these options.
    for (TMySQLDumpTrgOption option : {toCreateTables, toTableCreateOptions, toDropTables})
        tableLayout->addWidget(boxes.at(option));
    auto* records = new QGroupBox(QStringLiteral("Record Options"), page);
    auto* recordLayout = new QVBoxLayout(records);
    for (TMySQLDumpTrgOption option : {toCreateRecords, toDelayedInsert, toCompleteInsert, toExtendedInsert, toLockTables})
        recordLayout->addWidget(boxes.at(option));
    auto* groups = new QHBoxLayout;
    groups->addWidget(tables);
    groups->addWidget(records);
    layout->addLayout(groups);

    layout->addWidget(boxes.at(toDumpToFile));
    QLineEdit* file = dumpEdit("edtDumpFile", &TMySQLDumpOptions::DumpFile);
    auto* pick = new QPushButton(QStringLiteral("..."), page);
    pick->setObjectName(QStringLiteral("edtDumpFilePick"));
    connect(pick, &QPushButton::clicked, this, [this] {
        const std::optional<QString> chosen
            = ChooseDumpFile(m_ui, QStringLiteral("Dump File"), QStringLiteral("Cannot create the dump file"));
        // No value from the chooser leaves the file name as it was.
        if (!chosen)
            return;
        m_work.DumpDefaults.DumpFile = *chosen;
        showDumpDefaults();
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(pick);
    layout->addLayout(fileRow);
    layout->addWidget(boxes.at(toDumpToServer));
    layout->addWidget(boxes.at(toIgnoreErrors));

    auto* target = new QFormLayout;
    target->addRow(QStringLiteral("Server (IP or hostname)"), dumpEdit("edtConnTargetServer", &TMySQLDumpOptions::TargetServer));
    target->addRow(QStringLiteral("Port number"), dumpEdit("edtConnTargetServerPort", &TMySQLDumpOptions::TargetPort));
    target->addRow(QStringLiteral("User name"), dumpEdit("edtConnTargetUserName", &TMySQLDumpOptions::TargetUserName));
    QLineEdit* password = dumpEdit("edtConnTargetPassword", &TMySQLDumpOptions::TargetPwd);
    password->setEchoMode(QLineEdit::Password);
    target->addRow(QStringLiteral("Password"), password);
    chkConnTargetCompression = new QCheckBox(QStringLiteral("Use compression"), page);
    chkConnTargetCompression->setObjectName(QStringLiteral("chkConnTargetCompression"));
    // The compression box is not in the dump table; it writes straight into the defaults and is
    // not disabled by the other boxes.
    connect(chkConnTargetCompression, &QCheckBox::clicked, this,
            [this](bool checked) { m_work.DumpDefaults.TargetCompression = checked; });
    target->addRow(QString(), chkConnTargetCompression);
    layout->addLayout(target);
    layout->addStretch();
    return page;
}

QComboBox* TfrmOptions::formatCombo(const char* name, FormatCombo& combo, const char* labelName, QLabel*& sample)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // Editable so a custom format can be typed; NoInsert keeps typed text out of the item list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Filled before the change signal is connected: filling selects the first entry.
    const QString stored = combo.Text;
    box->addItems(combo.Items);
    // indexOf gives -1 for a custom format, leaving no item selected. setEditText then puts back
    // the stored text that filling or deselecting replaced.
    box->setCurrentIndex(int(combo.Items.indexOf(stored)));
    box->setEditText(stored);
    sample = new QLabel(this);
    sample->setObjectName(QLatin1String(labelName));
    // The lambda keeps a reference to the FormatCombo inside m_work, which lives as long as the
    // dialog.
    connect(box, &QComboBox::currentTextChanged, this, [this, &combo](const QString& text) {
        combo.Text = text;
        ShowFormatSamples();
    });
    return box;
}

QWidget* TfrmOptions::viewPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* formats = new QGroupBox(QStringLiteral("Field Display Format"), page);
    auto* grid = new QGridLayout(formats);
    edtDateSeparator = namedEdit(formats, "edtDateSeparator");
    edtTimeSeparator = namedEdit(formats, "edtTimeSeparator");
    connect(edtDateSeparator, &QLineEdit::textEdited, this, [this](const QString& text) { m_work.DateSeparator = text; });
    connect(edtTimeSeparator, &QLineEdit::textEdited, this, [this](const QString& text) { m_work.TimeSeparator = text; });
    grid->addWidget(new QLabel(QStringLiteral("Date Separator"), formats), 0, 0);
    grid->addWidget(edtDateSeparator, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Time Separator"), formats), 1, 0);
    grid->addWidget(edtTimeSeparator, 1, 1);
    cmbFormatDate = formatCombo("cmbFormatDate", m_work.Date, "lblFormatDateSample", lblFormatDateSample);
    cmbFormatTime = formatCombo("cmbFormatTime", m_work.Time, "lblFormatTimeSample", lblFormatTimeSample);
    cmbFormatInteger = formatCombo("cmbFormatInteger", m_work.Integer, "lblFormatIntegerSample", lblFormatIntegerSample);
    cmbFormatFloat = formatCombo("cmbFormatFloat", m_work.Float, "lblFormatFloatSample", lblFormatFloatSample);
    // Rows 0 and 1 hold the separators, so the four format rows start at row 2.
    int row = 2;
    for (auto [caption, combo, sample] :
         {std::tuple{"Date", cmbFormatDate, lblFormatDateSample}, std::tuple{"Time", cmbFormatTime, lblFormatTimeSample},
          std::tuple{"Integer", cmbFormatInteger, lblFormatIntegerSample},
          std::tuple{"Float", cmbFormatFloat, lblFormatFloatSample}}) {
        grid->addWidget(new QLabel(QLatin1String(caption), formats), row, 0);
        grid->addWidget(combo, row, 1);
        grid->addWidget(sample, row, 2);
        ++row;
    }
    layout->addWidget(formats);

    std::map<QString, QVBoxLayout*> groups;
    for (const InterfaceOptionBox& option : InterfaceOptionBoxes()) {
        const QString group = QLatin1String(option.group);
        // A group box is made the first time the table names its group, so groups appear on the
        // page in the order of their first entry.
        if (!groups.count(group)) {
            auto* box = new QGroupBox(group, page);
            groups[group] = new QVBoxLayout(box);
            layout->addWidget(box);
        }
        auto* box = new QCheckBox(QString::fromUtf8(option.caption), page);
        box->setObjectName(QLatin1String(option.control));
        groups[group]->addWidget(box);
        const TInterfaceOption member = option.member;
        // toggled also fires on the constructor's setChecked, but that only writes back the value
        // just read.
        connect(box, &QCheckBox::toggled, this, [this, member](bool checked) { m_work.Interface.set(member, checked); });
    }
    layout->addStretch();
    return page;
}

void TfrmOptions::showSampleOptions()
{
    // With colour syntax off the highlighter gets a default-constructed scheme instead of the
    // edited one.
    spSQL->SetScheme(m_work.SampleMemoOptions.test(moColorSyntax) ? m_work.SampleScheme : TSyntaxScheme());
    mmoSQL->setLineWrapMode(m_work.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TfrmOptions::showDumpDefaults()
{
    m_showing = true;
    const TMySQLDumpOptions& v = m_work.DumpDefaults;
    // Checked and enabled states are read again for every box, so one click can grey out or free
    // other boxes.
    for (auto [box, option] : m_dumpBoxes) {
        box->setChecked(m_work.DumpBoxes.Checked(option));
        box->setEnabled(m_work.DumpBoxes.Enabled(option));
    }
    // An edit is written only when its text differs, so the edit being typed in keeps its cursor.
    for (auto [edit, field] : m_dumpEdits)
        if (edit->text() != v.*field)
            edit->setText(v.*field);
    chkConnTargetCompression->setChecked(v.TargetCompression);
    m_showing = false;
}

void TfrmOptions::ShowFormatSamples()
{
    if (!lblFormatFloatSample)
        return; // still being built
    // All four samples format the same current moment.
    const FormatSamples samples = m_work.Samples(QDateTime::currentDateTime());
    lblFormatDateSample->setText(samples.Date);
    lblFormatTimeSample->setText(samples.Time);
    lblFormatIntegerSample->setText(samples.Integer);
    lblFormatFloatSample->setText(samples.Float);
}

TemplateEdits TfrmOptions::templateEdits() const
{
    // The document's modified flag tells m_work whether the code was changed since showTemplate
    // last cleared it.
    return {txtTemplateName->text(), txtTemplateDescription->text(), mmoTemplateCode->toPlainText(),
            mmoTemplateCode->document()->isModified()};
}

void TfrmOptions::showTemplate(const TemplateView& view)
{
    m_showing = true;
    const QStringList names = m_work.TemplateNames();
    // Only the names are rewritten, row by row up to the shorter of the two lists, which leaves
    // the current row and the item count alone.
    for (int i = 0; i < lstCodeTemplates->count() && i < names.size(); ++i)
        if (lstCodeTemplates->item(i)->text() != names[i])
            lstCodeTemplates->item(i)->setText(names[i]);
    txtTemplateName->setText(view.Name);
    txtTemplateDescription->setText(view.Description);
    mmoTemplateCode->setPlainText(view.Code);
    // Cleared so the next templateEdits reports only changes made after this template was shown.
    mmoTemplateCode->document()->setModified(false);
    m_showing = false;
}

void TfrmOptions::lstCodeTemplatesClick()
{
    // The boxes still hold the template shown before the row change; SelectTemplate gets those
    // texts together with the new row.
    showTemplate(m_work.SelectTemplate(lstCodeTemplates->currentRow(), templateEdits()));
}

void TfrmOptions::cmdAddClick()
{
    const std::optional<QString> answer = m_ui.inputBox(QStringLiteral("New Template"), QStringLiteral("Name"));
    // No answer, or a name that AddTemplate refuses, leaves the list untouched. The new item is
    // added without being selected.
    if (!answer || !m_work.AddTemplate(*answer))
        return;
    m_showing = true;
    lstCodeTemplates->addItem(*answer);
    m_showing = false;
}

void TfrmOptions::cmdDeleteClick()
{
    TemplateView view;
    const int selected = lstCodeTemplates->currentRow();
    // With no row selected there is nothing to delete.
    if (selected < 0)
        return;
    const int next = m_work.DeleteTemplate(selected, view);
    m_showing = true;
    // takeItem removes the row without deleting its item; the temporary unique_ptr deletes the
    // item at once.
    std::unique_ptr<QListWidgetItem>(lstCodeTemplates->takeItem(selected));
    // next is the row that DeleteTemplate chose to show. The flag keeps this row change from
    // committing the deleted template's boxes.
    lstCodeTemplates->setCurrentRow(next);
    m_showing = false;
    showTemplate(view);
}

void TfrmOptions::cmdOKClick()
{
    // OK never takes the focus, so no FocusOut has committed the template boxes; m_work.Apply is
    // given them directly, after the scheme is applied and saved.
    m_schemeEditor->Apply();
    m_schemeEditor->Save();
    m_work.Apply(templateEdits());
    accept();
}

void TfrmOptions::cmdCancelClick()
{
    // Cancel only rejects: nothing from m_work or the scheme editor is applied, though done still
    // stores the placement.
    reject();
}

} // namespace quarim
