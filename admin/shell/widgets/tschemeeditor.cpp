/*
 * Edits the keyword groups of a syntax scheme through a list of groups, a style field and a word
 * box. SetScheme hands the scheme to m_edit and fills the list with one "block / group" row per
 * group, in the order groupsOf gives. A row is turned back into its group by walking that same
 * order, so the list stays valid only while the working copy keeps the same blocks and groups.
 * Edits in the two fields go straight into the working copy held by m_edit. Apply and Save pass on
 * to it, and Save first asks for a file name when none is set.
 */
#include "admin/shell/widgets/tschemeeditor.h"

#include "platform/uiservice.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace quarim {
namespace {

// Caption of both the save dialog and the error box that Save raises.
const QString kSchemeCaption = QStringLiteral("Color Coding");

// Each keyword group in scheme order: (block, group).
std::vector<std::pair<size_t, size_t>> groupsOf(const TSyntaxScheme& scheme)
{
    // Flattened so that list row n maps to out[n]: blocks with 2 and 1 groups give (0,0), (0,1),
    // (1,0), and row 2 is block 1, group 0.
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t b = 0; b < scheme.Blocks.size(); ++b)
        for (size_t g = 0; g < scheme.Blocks[b].Groups.size(); ++g)
            out.emplace_back(b, g);
    return out;
}

} // namespace

TSchemeEditor::TSchemeEditor(platform::UiService& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("SchemeEditor"));
    lstGroups = new QListWidget(this);
    lstGroups->setObjectName(QStringLiteral("lstGroups"));
    edtStyle = new QLineEdit(this);
    edtStyle->setObjectName(QStringLiteral("edtStyle"));
    mmoWords = new QPlainTextEdit(this);
    mmoWords->setObjectName(QStringLiteral("mmoWords"));
    auto* cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    auto* cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Style"), edtStyle);
    fields->addRow(QStringLiteral("Words"), mmoWords);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdSave);
    fields->addRow(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch factors 1 and 2 give the group list a third of the width and the fields two thirds.
    layout->addWidget(lstGroups, 1);
    layout->addLayout(fields, 2);

    // Changing the current row reloads both fields from the newly chosen group.
    connect(lstGroups, &QListWidget::currentRowChanged, this, &TSchemeEditor::showGroup);
    // textEdited fires only for typing, not for setText, so showGroup filling the field writes
    // nothing back.
    connect(edtStyle, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (TKeywordGroup* g = group(lstGroups->currentRow()))
            g->Style = text;
    });
    connect(mmoWords, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for setPlainText, so m_showing stops showGroup's own fill from
        // being parsed back into the group.
        if (m_showing)
            return;
        // Words are split on runs of commas and whitespace, with empty pieces dropped: "if,
        // else\nwhile," gives if, else and while.
        if (TKeywordGroup* g = group(lstGroups->currentRow()))
            g->Words = mmoWords->toPlainText().split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    });
    connect(cmdApply, &QPushButton::clicked, this, &TSchemeEditor::Apply);
    connect(cmdSave, &QPushButton::clicked, this, &TSchemeEditor::Save);
}

void TSchemeEditor::SetScheme(TSyntaxScheme& scheme)
{
    // The list is built from m_edit's working copy, not from scheme itself, so its rows match what
    // group() looks up.
    m_edit.SetScheme(scheme);
    lstGroups->clear();
    for (const auto& [b, g] : groupsOf(m_edit.Working()))
        lstGroups->addItem(m_edit.Working().Blocks[b].Name + QStringLiteral(" / ") + m_edit.Working().Blocks[b].Groups[g].Name);
    // Row 0 is chosen when there is any group, else -1. The explicit showGroup also covers the
    // case where the row does not change, such as an empty scheme that stays at -1 and raises no
    // signal.
    lstGroups->setCurrentRow(lstGroups->count() > 0 ? 0 : -1);
    showGroup(lstGroups->currentRow());
}

TKeywordGroup* TSchemeEditor::group(int row)
{
    // The flattened order is rebuilt on each call, so a row is checked against the working copy's
    // current shape. A row of -1 or one past the end gives null.
    const auto groups = groupsOf(m_edit.Working());
    if (row < 0 || size_t(row) >= groups.size())
        return nullptr;
    const auto [b, g] = groups[size_t(row)];
    return &m_edit.Working().Blocks[b].Groups[g];
}

void TSchemeEditor::showGroup(int row)
{
    // The flag stays set while both fields are filled, so the word box's handler leaves the group
    // alone.
    m_showing = true;
    const TKeywordGroup* g = group(row);
    edtStyle->setText(g ? g->Style : QString());
    mmoWords->setPlainText(g ? g->Words.join(QStringLiteral(", ")) : QString());
    // With no group both fields are cleared and disabled.
    edtStyle->setEnabled(g != nullptr);
    mmoWords->setEnabled(g != nullptr);
    m_showing = false;
}

void TSchemeEditor::Apply()
{
    m_edit.Apply();
    // OnApplied is optional and runs only after m_edit.Apply has returned.
    if (OnApplied)
        OnApplied();
}

void TSchemeEditor::Save()
{
    // An empty answer to the dialog leaves FileName empty, and Save returns without writing. A
    // given name stays in FileName, so later saves do not ask again.
    if (m_edit.FileName.isEmpty()) {
        m_edit.FileName
            = m_ui.saveFileName({.caption = kSchemeCaption, .filter = QStringLiteral("Scheme files (*.sch)|*.sch")}).path;
        if (m_edit.FileName.isEmpty())
            return;
    }
    // A failed write is shown as an error box built from the outcome's text and the file name.
    if (const platform::Outcome saved = m_edit.Save(); !saved)
        m_ui.messageBox(kSchemeCaption, saved.text(QStringLiteral("Cannot write"), m_edit.FileName), platform::MsgIcon::Error);
}

} // namespace quarim
