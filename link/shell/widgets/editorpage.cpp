/*
 * The page edits one outgoing telegram: a head (category, net, index or schema, sender, word
 * count, date field), a free text memo and an optional cipher panel holding a raw byte block with
 * a signature memo. Every edit of the text, signature, cipher view or index runs Memo_EditChange,
 * which recomputes the send button, the word count and the date field, and may rewrap the last
 * line. Sending, printing and punching the text all build through BuildEditorTelegram, which reads
 * fields() and stores the lines in the engine's status. The cipher block lives as bytes in
 * m_cipherBlock, and the read-only view shows it only through ShowPerforatorString. Work outside
 * the page, such as tape reading, punching and showing other pages, goes through hooks in m_hooks,
 * each skipped when unset.
 */
#include "link/shell/widgets/editorpage.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/linetext.h"
#include "link/channel/telegramfiles.h"
#include "link/channel/widgets/clipboardtext.h"
#include "link/shell/editor/cipherblock.h"
#include "link/shell/editor/editorfiling.h"
#include "link/shell/editor/editorloading.h"
#include "link/shell/editor/editorstate.h"
#include "link/shell/engine/vumoengine.h"
#include "link/shell/widgets/tform_confirmsendtlg.h"
#include "link/shell/widgets/tform_loadtoeditor.h"
#include "platform/codepage.h"
#include "platform/uiservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace vorlink {
namespace {

// Captions and patterns alternate, separated by '|', as handed to the ui service's file dialogs.
// Tlg files are offered for the cipher block and any file for plain text.
const QString kTlgFilter = QStringLiteral("ТЛГ файлы (*.tlg)|*.tlg|Все файлы|*.*");
const QString kAllFilter = QStringLiteral("Все файлы|*.*");
const QString kPrintCaption = QStringLiteral("Распечатка текста телеграммы");
// Caps the word-count field at three characters, the length of kWordsSample. kFromDataLength below
// caps the date field at twelve, the length of kFromDataSample.
constexpr int kWordsLength = 3;
constexpr int kFromDataLength = 12;
// The cipher panel gets four parts of the page's height against the text's one, so the text keeps
// a fifth while the panel is shown.
constexpr int kCipherStretch = 4;
// Within the cipher panel the block takes three parts, the signature one.
constexpr int kCipherViewStretch = 3;
constexpr int kSignatureStretch = 1;

// Sets the object name and returns the same pointer, so a widget can be created and named inside a
// member initializer.
template<typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A named push button with no parent; the layout it is added to reparents it.
QPushButton* button(const QString& caption, const char* name)
{
    return named(new QPushButton(caption), name);
}

// The width a line edit needs to show the sample whole at its font.
int widthForText(const QLineEdit* edit, const QString& sample)
{
    constexpr int kLineEditMargins = 2 * 2; // QLineEdit's own horizontal margins
    // The frame option is filled from the edit itself, so the style sizes it with its real state
    // and frame width.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins text = edit->textMargins();
    // Content width is the sample's advance plus the built-in margins plus the edit's own text
    // margins; the height is one font line. For example, a 40 px sample with no text margins gives
    // 44 px before the style adds its frame.
    const QSize content(edit->fontMetrics().horizontalAdvance(sample) + kLineEditMargins + text.left() + text.right(),
                        edit->fontMetrics().height());
    // sizeFromContents adds the style's frame and padding; only the width is used by the callers.
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, edit).width();
}

// Samples of the longest values of the head's fields; a town's name gets the room the others leave.
const QString kNetSample = QStringLiteral("00");
const QString kIndexSample = QStringLiteral("000000");
const QString kSchemaSample = QStringLiteral("000");
const QString kWordsSample = QStringLiteral("000");
// The town sample only sets a minimum width; column 5's stretch gives that field the rest of the
// row.
const QString kFromSample = QStringLiteral("СЕВЕРСК-ГОРОДОК");
const QString kFromDataSample = QStringLiteral("00/00 0000=0");

} // namespace

// Widgets are created without parents and taken over by the layouts built below, while m_load and
// m_cipherMenu are parented to the page directly.
EditorPage::EditorPage(VumoEngine& engine, ConfirmFormSource confirm, QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_confirm(std::move(confirm))
    , m_load(new TForm_LoadToEditor(this))
    , m_category(named(new QComboBox, "TntComboBox_Editor_Category"))
    , m_indexLabel(new QLabel(QStringLiteral("Индекс")))
    , m_net(named(new QLineEdit, "MaskEdit_Net"))
    , m_index(named(new QLineEdit, "MaskEdit_Editor_Index"))
    , m_schema(named(new QLineEdit, "MaskEdit_Editor_Schema"))
    , m_fromUse(named(new QCheckBox, "CheckBox_From"))
    , m_from(named(new QLineEdit, "TntEdit_Editor_From"))
    , m_words(named(new QLineEdit, "TntEdit_Editor_Words"))
    , m_fromData(named(new QLineEdit, "TntEdit_Editor_FromData"))
    , m_text(named(new QPlainTextEdit, "TntMemo_Edit"))
    , m_cipherMode(named(new QCheckBox(QStringLiteral("Крипт")), "CheckBox_EditorCriptoMode"))
    , m_cipherPanel(named(new QWidget, "Panel_Editor_Perforator"))
    , m_cipherView(named(new QPlainTextEdit, "TntMemo_Edit_PerforatorString"))
    , m_signature(named(new QPlainTextEdit, "TntMemo_Edit_PS"))
    , m_showRegisters(named(new QCheckBox(QStringLiteral("Показать регистры")), "TntCheckBox_PerforatorString_Reg"))
    , m_autoFormat(named(new QCheckBox(QStringLiteral("Строка 63")), "TntCheckBox_EditorAutoFormat"))
    , m_send(button(QStringLiteral("Отправить"), "Button_Send"))
    , m_operators(named(new QComboBox, "TntComboBox_OperatorList"))
    , m_cipherMenu(new QMenu(this))
    , m_cipherToPerforator(button(QStringLiteral("Перфоратор"), "Button_Edit_CriptoBlockToPerforator"))
{
    // In an input mask '0' needs a digit, '9' allows an optional one and '_' is the blank. So the
    // net takes two digits, the schema three, and the index three required plus three optional
    // digits. Send later refuses an index without all six.
    m_net->setInputMask(QStringLiteral("00;_"));
    m_net->setText(QStringLiteral("01"));
    m_index->setInputMask(QStringLiteral("000999;_"));
    m_schema->setInputMask(QStringLiteral("000;_"));
    m_schema->setText(QStringLiteral("000"));
    // Starts hidden; TntComboBox_Editor_CategoryChange swaps it with the index field by category.
    m_schema->setVisible(false);
    m_words->setMaxLength(kWordsLength);
    m_words->setText(QStringLiteral("0"));
    m_fromData->setMaxLength(kFromDataLength);
    // A blank pattern only until Memo_EditChange or Action_NewTlgExecute writes the working date
    // and clock into it.
    m_fromData->setText(QStringLiteral("00/00 0000="));
    // Without wrapping, each block of the document is one telegram line; WrapEditorLine in
    // Memo_EditChange splits long lines instead.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_cipherView->setReadOnly(true);
    m_cipherView->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Register markers are shown by default; ShowPerforatorString reads this box on every redraw.
    m_showRegisters->setChecked(true);
    // Stays hidden until ApplySettings shows it by the settings' operatorBoxVisible flag.
    m_operators->setVisible(false);

    // Labels sit in row 0 above their fields in row 1. The label in column 2 serves both the index
    // and the schema, which share that header.
    auto* head = new QGridLayout;
    head->addWidget(new QLabel(QStringLiteral("Категория")), 0, 0);
    head->addWidget(m_category, 1, 0);
    head->addWidget(new QLabel(QStringLiteral("Сеть")), 0, 1);
    head->addWidget(m_net, 1, 1);
    head->addWidget(m_indexLabel, 0, 2);
    head->addWidget(m_index, 1, 2);
    head->addWidget(m_schema, 1, 3);
    head->addWidget(m_fromUse, 1, 4);
    head->addWidget(new QLabel(QStringLiteral("От")), 0, 5);
    head->addWidget(m_from, 1, 5);
    head->addWidget(new QLabel(QStringLiteral("Кол-во слов")), 0, 6);
    head->addWidget(m_words, 1, 6);
    head->addWidget(m_fromData, 1, 7);
    // Only the sender's column stretches, so the other fields keep the fixed widths fitHeadFields
    // gives them.
    head->setColumnStretch(5, 1);
    // Sizes from the font at construction; changeEvent and SetTextFont size again when the font
    // changes.
    fitHeadFields();

    auto* cipherLayout = new QVBoxLayout(m_cipherPanel);
    cipherLayout->setContentsMargins(0, 0, 0, 0);
    auto* cipherBar = new QHBoxLayout;
    cipherBar->addWidget(new QLabel(QStringLiteral("Криптоблок")));
    // Each entry ties a caption and tooltip to one CipherMove. The first two move text toward the
    // telegram text, the last two toward the signature.
    const struct {
        const char* caption;
        const char* hint;
        CipherMove move;
    } moves[] = {
        {".>", "Перенести символ в заголовок", CipherMove::FirstCharacter},
        {"__>", "Перенести строку в заголовок", CipherMove::FirstLine},
        {"<.", "Перенести символ в подпись", CipherMove::LastCharacter},
        {"<___", "Перенести строку в подпись", CipherMove::LastLine},
    };
    for (const auto& m : moves) {
        auto* b = new QPushButton(QString::fromUtf8(m.caption));
        b->setToolTip(QString::fromUtf8(m.hint));
        // Disabled until TntMemo_Edit_PerforatorStringChange sees text in the cipher view.
        b->setEnabled(false);
        // The move is copied into the lambda by value because the moves table is local to the
        // constructor. Holding Shift on the click makes MoveCipherText drop the piece instead of
        // placing it.
        const CipherMove move = m.move;
        connect(b, &QPushButton::clicked, this,
                [this, move] { MoveCipherText(move, QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); });
        // The list keeps the table's order: buttons 0 and 1 go on the cipher bar, 2 and 3 beside
        // the signature.
        m_moveButtons << b;
    }
    cipherBar->addWidget(m_moveButtons[0]);
    cipherBar->addWidget(m_moveButtons[1]);
    cipherBar->addWidget(m_showRegisters);
    cipherBar->addWidget(m_cipherToPerforator);
    cipherBar->addStretch();
    cipherLayout->addLayout(cipherBar);
    cipherLayout->addWidget(m_cipherView, kCipherViewStretch);
    // The signature's bar stands beside it, leaving the height to the texts.
    auto* signatureBar = new QVBoxLayout;
    auto* signatureButtons = new QHBoxLayout;
    signatureButtons->addWidget(m_moveButtons[2]);
    signatureButtons->addWidget(m_moveButtons[3]);
    signatureBar->addWidget(new QLabel(QStringLiteral("Подпись")));
    signatureBar->addLayout(signatureButtons);
    signatureBar->addStretch();
    auto* signatureRow = new QHBoxLayout;
    signatureRow->addLayout(signatureBar);
    signatureRow->addWidget(m_signature, 1);
    cipherLayout->addLayout(signatureRow, kSignatureStretch);
    // Hidden until SetPerforatorButtonVisible shows it.
    m_cipherToPerforator->setVisible(false);

    // The cipher view's own menu: clear empties the block, paste replaces it from the clipboard,
    // and save appends it to a file.
    QAction* clearCipher = m_cipherMenu->addAction(QStringLiteral("Очистить"));
    clearCipher->setObjectName(QStringLiteral("Menu_ClearCrypt"));
    // Kept as a member so aboutToShow can enable it only while the clipboard holds text.
    m_pasteCipher = m_cipherMenu->addAction(QStringLiteral("Вставить"));
    m_pasteCipher->setObjectName(QStringLiteral("Menu_PasteCrypt"));
    m_cipherMenu->addSeparator();
    QAction* saveCipher = m_cipherMenu->addAction(QStringLiteral("Сохранить в файл"));
    saveCipher->setObjectName(QStringLiteral("Menu_SaveCrypt"));
    connect(clearCipher, &QAction::triggered, this, [this] { SetCipherBlock({}); });
    connect(m_pasteCipher, &QAction::triggered, this, &EditorPage::Menu_PasteCryptClick);
    connect(saveCipher, &QAction::triggered, this, &EditorPage::Button_Edit_CriptoBlockSaveClick);
    connect(m_cipherMenu, &QMenu::aboutToShow, this, [this] { m_pasteCipher->setEnabled(!GetClipboardText().isEmpty()); });
    // The custom policy replaces the plain-text edit's built-in menu with m_cipherMenu, popped up
    // at the click point mapped to screen coordinates.
    m_cipherView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_cipherView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_cipherMenu->popup(m_cipherView->mapToGlobal(at)); });
    connect(m_cipherToPerforator, &QPushButton::clicked, this, &EditorPage::Button_Edit_CriptoBlockToPerforatorClick);
    // Hidden until the Крипт box is checked; CheckBox_EditorCriptoModeClick follows that box.
    m_cipherPanel->setVisible(false);

    auto* commands = new QHBoxLayout;
    QPushButton* clear = button(QStringLiteral("Очистить"), "Button_Editor_Clear");
    QPushButton* load = button(QStringLiteral("Загрузить"), "Button_Editor_Load");
    QPushButton* print = button(QStringLiteral("Распечатать"), "Button_Editor_Print");
    // Kept as a member so SetPerforatorButtonVisible can hide it together with
    // m_cipherToPerforator; punch is only a local alias for the wiring below.
    m_toPerforator = button(QStringLiteral("Вывести на ПЛ"), "Button_Editor_ToPerforator");
    QPushButton* punch = m_toPerforator;
    QPushButton* autoKss = button(QStringLiteral("АВТОКСС"), "TntButton_AutoKSS");
    for (QWidget* w : std::initializer_list<QWidget*>{clear, load, m_send, print, punch, autoKss})
        commands->addWidget(w);
    commands->addStretch();
    auto* switches = new QHBoxLayout;
    switches->addWidget(m_cipherMode);
    switches->addWidget(m_autoFormat);
    switches->addStretch();
    switches->addWidget(m_operators);

    // The text and the cipher panel share the page's height by their stretch
    // alone (one fifth and four fifths), whatever text sizes the memos would like.
    for (QPlainTextEdit* memo : {m_text, m_cipherView, m_signature})
        memo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // The panel ignores its own height hint as well, so while it is visible only kCipherStretch
    // decides its share.
    m_cipherPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    // Stretch 1 against kCipherStretch 4 splits the height one fifth and four fifths with the
    // panel shown; with the panel hidden, the text takes all the stretched height.
    layout->addWidget(m_text, 1);
    layout->addWidget(m_cipherPanel, kCipherStretch);
    layout->addLayout(switches);
    layout->addLayout(commands);

    // The text, signature and index rerun the send-state check directly. The cipher view first
    // goes through its own slot, which updates the move buttons and then calls Memo_EditChange.
    connect(m_text, &QPlainTextEdit::textChanged, this, &EditorPage::Memo_EditChange);
    connect(m_signature, &QPlainTextEdit::textChanged, this, &EditorPage::Memo_EditChange);
    connect(m_cipherView, &QPlainTextEdit::textChanged, this, &EditorPage::TntMemo_Edit_PerforatorStringChange);
    connect(m_index, &QLineEdit::textChanged, this, &EditorPage::Memo_EditChange);
    connect(m_category, &QComboBox::currentIndexChanged, this, &EditorPage::TntComboBox_Editor_CategoryChange);
    connect(m_fromUse, &QCheckBox::toggled, this, &EditorPage::CheckBox_FromClick);
    connect(m_cipherMode, &QCheckBox::toggled, this, &EditorPage::CheckBox_EditorCriptoModeClick);
    connect(m_showRegisters, &QCheckBox::toggled, this, &EditorPage::ShowPerforatorString);
    // activated is emitted only on the user's choice, so refilling the list in ApplySettings
    // writes no operator line to the journal.
    connect(m_operators, &QComboBox::activated, this, &EditorPage::TntComboBox_OperatorListChange);
    // The settings these controls hold follow every change, so a settings write
    // (also the one of the options dialog) takes them as they are.
    SettingsControls& controls = m_engine.controls();
    // The lambdas hold the engine's record by reference, so it must outlive the page. The lambdas
    // are disconnected with the page itself.
    connect(m_fromUse, &QCheckBox::toggled, this, [&controls](bool on) { controls.editorFromUse = on; });
    connect(m_from, &QLineEdit::textChanged, this, [&controls](const QString& text) { controls.editorFromString = text; });
    connect(m_category, &QComboBox::currentIndexChanged, this, [&controls](int index) { controls.editorCategoryIndex = index; });
    connect(m_autoFormat, &QCheckBox::toggled, this, [&controls](bool on) { controls.editorAutoFormat = on; });
    connect(m_operators, &QComboBox::currentIndexChanged, this, [&controls](int index) { controls.operatorIndex = index; });
    // Passing true also runs the showEditor hook after clearing.
    connect(clear, &QPushButton::clicked, this, [this] { Action_NewTlgExecute(true); });
    connect(load, &QPushButton::clicked, this, &EditorPage::Button_Editor_LoadClick);
    connect(m_send, &QPushButton::clicked, this, &EditorPage::Button_SendClick);
    connect(print, &QPushButton::clicked, this, &EditorPage::Button_PrintClick);
    connect(punch, &QPushButton::clicked, this, &EditorPage::Button_Editor_ToPerforatorClick);
    // The АВТОКСС request is left entirely to the autoKss hook; without one the button does
    // nothing.
    connect(autoKss, &QPushButton::clicked, this, [this] { call(m_hooks.autoKss); });
    // toggled is not emitted for the initial unchecked state, so the sender fields are disabled by
    // this explicit call.
    CheckBox_FromClick();
}

// Runs a hook only when set, so an empty std::function is never invoked.
void EditorPage::call(const std::function<void()>& hook) const
{
    if (hook)
        hook();
}

// Adds an information line to the engine's journal.
void EditorPage::info(const QString& text)
{
    m_engine.journal().AddText(text, kJournalInfo);
}

void EditorPage::ApplySettings(const SettingsControls& shown)
{
    // A copy: filling the controls writes back into the engine's record.
    const SettingsControls controls = shown;
    // setChecked emits toggled only on a change, which is why CheckBox_FromClick is called again
    // at the end.
    m_fromUse->setChecked(controls.editorFromUse);
    m_from->setText(controls.editorFromString);
    {
        // While the list is rebuilt, the blocker stops clear and addItems from writing passing
        // indexes into the record and from running the category slot. A negative stored index
        // falls back to the first item.
        const QSignalBlocker quiet(m_category);
        m_category->clear();
        m_category->addItems(controls.editorCategories);
        m_category->setCurrentIndex(controls.editorCategoryIndex >= 0 ? controls.editorCategoryIndex : 0);
    }
    // Called by hand because the blocker suppressed the signal that normally runs it.
    TntComboBox_Editor_CategoryChange();
    // The index comes from the engine's config, not from the settings record.
    m_index->setText(m_engine.config().editorIndex);
    m_autoFormat->setChecked(controls.editorAutoFormat);
    // The operator list is not blocked: clearing and refilling write passing indexes into the
    // engine's record. The final setCurrentIndex then writes the copy's value back, which is why
    // the copy is needed.
    m_operators->clear();
    m_operators->addItems(controls.operatorItems);
    m_operators->setCurrentIndex(controls.operatorIndex);
    m_operators->setVisible(controls.operatorBoxVisible);
    CheckBox_FromClick();
}

// A snapshot of the head and text controls for the telegram builder. indexVisible uses isHidden,
// so it follows the category even while the page itself is not shown. The cipher block goes in as
// raw bytes, not as the view's text.
EditorFields EditorPage::fields() const
{
    EditorFields f;
    f.category = m_category->currentText();
    f.net = m_net->text();
    f.index = m_index->text();
    f.indexVisible = !m_index->isHidden();
    f.schema = m_schema->text();
    f.fromUse = m_fromUse->isChecked();
    f.from = m_from->text();
    f.words = m_words->text();
    f.fromData = m_fromData->text();
    f.text = m_text->toPlainText();
    f.cipherMode = m_cipherMode->isChecked();
    f.cipherBlock = m_cipherBlock;
    f.signature = m_signature->toPlainText();
    return f;
}

EditorTelegram EditorPage::BuildEditorTelegram()
{
    // The built lines are also kept in the engine's status as EditorLines.
    EditorTelegram telegram = vorlink::BuildEditorTelegram(fields(), EditorReplacementsOf(m_engine));
    m_engine.status().EditorLines = telegram.lines;
    return telegram;
}

// Returns Failed when the telegram is refused or filing its bytes fails. It returns Cancelled when
// the operator declines the confirm form, which is shown only when confirm is true, and Filed
// otherwise. The showJournal hook runs only after a confirmed filing.
EditorPage::FileOutcome EditorPage::FileEditorTelegram(const EditorTelegram& telegram, bool confirm)
{
    if (RefuseUnfitTelegram(m_engine, telegram))
        return FileOutcome::Failed;
    if (confirm && !m_confirm().Confirm(QStringLiteral("Отправка телеграммы"), telegram.lines.join(u'\n')))
        return FileOutcome::Cancelled;
    if (!FileQueuedBytes(m_engine, EditorFileBytes(m_engine, telegram)))
        return FileOutcome::Failed;
    if (confirm)
        call(m_hooks.showJournal);
    return FileOutcome::Filed;
}

// With fewer than two lines or an index short of six digits, the page only beeps and the button
// keeps its state. Otherwise refreshQueue runs unless filing failed, so a cancel also refreshes.
// The button is then disabled until Memo_EditChange enables it again on the next edit.
void EditorPage::Button_SendClick()
{
    const EditorTelegram telegram = BuildEditorTelegram();
    if (telegram.lines.size() < 2 || !IndexHasSixDigits(m_index->text())) {
        m_engine.services().sound->Beep();
        return;
    }
    if (FileEditorTelegram(telegram, true) != FileOutcome::Failed)
        call(m_hooks.refreshQueue);
    m_send->setEnabled(false);
}

void EditorPage::Memo_EditChange()
{
    // Guards against re-entry, because inserting the wrapped text below emits textChanged.
    if (m_changing)
        return;
    // The state comes from the three memos, the category and the index. An empty wordCount leaves
    // the word field as typed.
    const EditorState state = EditorStateOf({m_text->toPlainText(), m_cipherView->toPlainText(), m_signature->toPlainText()},
                                            m_category->currentText(), m_index->text());
    m_send->setEnabled(state.sendEnabled);
    if (state.wordCount)
        m_words->setText(QString::number(*state.wordCount));
    // The date field is rewritten on every change from the engine's working date and clock.
    m_fromData->setText(EditorDateField(m_engine.status().workingDate, m_engine.status().clockHhnn));
    // Wrapping is only done with Строка 63 checked and a non-empty text. Only the last block, the
    // one being typed, is examined.
    if (!m_autoFormat->isChecked() || m_text->document()->isEmpty())
        return;
    const QTextBlock last = m_text->document()->lastBlock();
    const std::optional<QStringList> wrapped = WrapEditorLine(last.text());
    if (!wrapped)
        return;
    m_changing = true;
    // The cursor selects the whole last block, and the wrapped lines replace it, so one long line
    // becomes several blocks.
    QTextCursor cursor(last);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(wrapped->join(u'\n'));
    m_text->setTextCursor(cursor);
    m_changing = false;
    // Runs again with the guard cleared so the state reflects the wrapped text. The new last block
    // is checked in turn, until WrapEditorLine returns nothing.
    Memo_EditChange();
}

// Resets the page for a new telegram and reapplies the cipher panel's visibility from the Крипт
// box. When setting the first category changes the index, the constructor's connection also writes
// it into the settings record.
void EditorPage::Action_NewTlgExecute(bool fromControl)
{
    m_text->clear();
    m_signature->clear();
    SetCipherBlock({});
    m_cipherPanel->setVisible(m_cipherMode->isChecked());
    m_category->setCurrentIndex(0);
    m_index->setText(m_engine.config().editorIndex);
    m_fromData->setText(EditorDateField(m_engine.status().workingDate, m_engine.status().clockHhnn));
    m_words->setText(QStringLiteral("0"));
    if (fromControl)
        call(m_hooks.showEditor);
}

void EditorPage::TntComboBox_Editor_CategoryChange()
{
    // A category containing 'Ц' shows the schema field under the label "Схема" in place of the
    // index; fields() then reports the index as hidden.
    const bool schema = m_category->currentText().contains(u'Ц');
    m_indexLabel->setText(schema ? QStringLiteral("Схема") : QStringLiteral("Индекс"));
    m_index->setVisible(!schema);
    m_schema->setVisible(schema);
}

void EditorPage::CheckBox_FromClick()
{
    // The sender, word count and date fields are editable only while the from box is checked.
    const bool on = m_fromUse->isChecked();
    for (QLineEdit* edit : {m_from, m_words, m_fromData})
        edit->setEnabled(on);
}

void EditorPage::CheckBox_EditorCriptoModeClick()
{
    m_cipherPanel->setVisible(m_cipherMode->isChecked());
}

void EditorPage::Button_Editor_LoadClick()
{
    const _tlg_config& config = m_engine.config();
    // Loading from tape is offered when the perforator is active or prfNoBlock is set. Nothing
    // happens when the dialog is cancelled.
    const bool tape = m_engine.services().perforator->IsActive() || config.prfNoBlock;
    if (const std::optional<LoadChoice> choice = m_load->Ask(tape, m_cipherMode->isChecked(), config.saveTlgAnsi))
        LoadToEditor(*choice);
}

void EditorPage::LoadToEditor(const LoadChoice& choice)
{
    // Choosing the cipher block first checks cipher mode, whose toggled slot shows the panel.
    if (choice.toCipherBlock)
        m_cipherMode->setChecked(true);
    // When readTape is unset or returns nothing, the editor stays as it was. Tape text for the
    // memo has its shift markers stripped, is converted from OEM, and empties the cipher block.
    if (choice.fromTape) {
        const std::optional<QByteArray> tape = m_hooks.readTape ? m_hooks.readTape() : std::nullopt;
        if (tape) {
            if (choice.toCipherBlock) {
                SetCipherBlock(*tape);
            } else {
                m_text->setPlainText(OemToWide(StripShiftMarkers(*tape), false));
                SetCipherBlock({});
            }
        }
        return;
    }
    // The dialog leaves the current folder alone, so the relative exchange folders stay valid.
    const QString path
        = m_engine.services()
              .ui.openFileName({.caption = QStringLiteral("Загрузить"), .filter = choice.toCipherBlock ? kTlgFilter : kAllFilter})
              .path;
    if (path.isEmpty())
        return;
    // Reports the path and the reader's reason in an error box titled with the program's title.
    const auto tellUnread = [&](const QString& refusal) {
        m_engine.services().ui.messageBox(m_engine.values().title,
                                          QStringLiteral("Файл не загружен: ") + path + QStringLiteral(" (") + refusal + u')',
                                          platform::MsgIcon::Error);
    };
    if (choice.toCipherBlock) {
        QString refusal;
        const std::optional<QByteArray> block = ReadCipherFile(path, refusal);
        if (!block) {
            tellUnread(refusal);
            return;
        }
        // An empty file still replaces the block, clearing the panel, but is not journaled.
        if (!block->isEmpty())
            info(QStringLiteral("В криптоблок загружен файл:") + path);
        SetCipherBlock(*block);
        return;
    }
    const EditorFile file = ReadEditorFile(path);
    // Files over kMaxEditorFile bytes get their own message naming the limit.
    if (file.status == EditorFile::Status::TooLarge) {
        m_engine.services().ui.messageBox(
            m_engine.values().title, QStringLiteral("Файл больше %1 байт, в редактор не загружен: ").arg(kMaxEditorFile) + path,
            platform::MsgIcon::Error);
        return;
    }
    if (file.status != EditorFile::Status::Read) {
        tellUnread(file.refusal);
        return;
    }
    // CutTelegramFrame is applied before the text replaces the memo; the cipher block is left as
    // it is.
    m_text->setPlainText(CutTelegramFrame(file.text));
    info(QStringLiteral("В редактор загружен файл:") + path);
}

void EditorPage::Button_PrintClick()
{
    // The lines are joined with CR LF and passed through textLines. They are printed only if the
    // operator confirms them in the confirm form.
    const EditorTelegram telegram = BuildEditorTelegram();
    const QStringList lines = textLines(telegram.lines.join(QStringLiteral("\r\n")));
    if (m_confirm().Confirm(kPrintCaption, lines.join(u'\n')))
        m_engine.services().printer->PrintLines(lines, false);
}

void EditorPage::Button_Editor_ToPerforatorClick()
{
    // In cipher mode the raw block bytes go to punchOem unchanged. Otherwise the built lines,
    // joined with newlines, go to punchWide. An unset hook makes the click do nothing beyond the
    // build.
    if (m_cipherMode->isChecked()) {
        if (m_hooks.punchOem)
            m_hooks.punchOem(m_cipherBlock);
        return;
    }
    const EditorTelegram telegram = BuildEditorTelegram();
    if (m_hooks.punchWide)
        m_hooks.punchWide(telegram.lines.join(u'\n'));
}

void EditorPage::SetEditorText(const QString& text)
{
    m_text->setPlainText(text);
    call(m_hooks.showEditor);
}

// In cipher mode the raw bytes become the block and both memos are emptied. Otherwise the memo
// text passes through ReceivedTextForEditor.
void EditorPage::Button_Receive_ToEditorClick(const QString& memoText, const QByteArray& rawText)
{
    if (m_cipherMode->isChecked()) {
        SetCipherBlock(rawText);
        m_text->clear();
        m_signature->clear();
    } else {
        m_text->setPlainText(ReceivedTextForEditor(memoText));
    }
    call(m_hooks.showEditor);
}

void EditorPage::FillRequest(const QString& index, const QString& line)
{
    // The index change reaches Memo_EditChange through its connection, and the line becomes the
    // whole text.
    m_index->setText(index);
    m_text->setPlainText(line);
    call(m_hooks.showEditor);
}

void EditorPage::TntComboBox_OperatorListChange()
{
    // The operator's name is converted to OEM before it is journaled.
    m_engine.journal().AddOem(WideToOem(QStringLiteral("Оператор ") + m_operators->currentText(), false), kJournalInfo);
}

QString EditorPage::OperatorName() const
{
    return m_operators->currentText();
}

bool EditorPage::OperatorListVisible() const
{
    // Follows the settings' visibility flag, not whether the page is on screen.
    return !m_operators->isHidden();
}

void EditorPage::SetCipherBlock(const QByteArray& block)
{
    // Replacing the view's text emits textChanged, which updates the move buttons and the send
    // state.
    m_cipherBlock = block;
    ShowPerforatorString();
}

void EditorPage::ShowPerforatorString()
{
    // With registers shown, the bytes are converted with their markers; otherwise the markers are
    // stripped first. Toggling the box redraws from the same bytes, leaving the block unchanged.
    if (m_showRegisters->isChecked())
        m_cipherView->setPlainText(OemToWide(m_cipherBlock, true));
    else
        m_cipherView->setPlainText(OemToWide(StripShiftMarkers(m_cipherBlock), false));
}

void EditorPage::TntMemo_Edit_PerforatorStringChange()
{
    // The move buttons are usable only while the view has text; the send state is then recomputed.
    const bool lines = !m_cipherView->document()->isEmpty();
    for (QPushButton* b : std::as_const(m_moveButtons))
        b->setEnabled(lines);
    Memo_EditChange();
}

void EditorPage::MoveCipherText(CipherMove move, bool drop)
{
    // Works on a copy; each Cut function removes its piece from the copy and returns it. An empty
    // piece, when there is nothing to cut, leaves everything unchanged.
    QByteArray block = m_cipherBlock;
    QByteArray piece;
    switch (move) {
    case CipherMove::FirstCharacter:
        piece = CutFirstCharacter(block);
        break;
    case CipherMove::FirstLine:
        piece = CutFirstLine(block);
        break;
    case CipherMove::LastCharacter:
        piece = CutLastCharacter(block);
        break;
    case CipherMove::LastLine:
        piece = CutLastLine(block);
        break;
    }
    if (piece.isEmpty())
        return;
    const bool toText = move == CipherMove::FirstCharacter || move == CipherMove::FirstLine;
    // With drop set by Shift, the piece is discarded and the block only shortens. Otherwise first
    // pieces go to the end of the text, and last pieces are prepended to the signature, so
    // repeated moves keep their order.
    if (!drop) {
        const QString moved = MovedCipherText(piece, m_showRegisters->isChecked());
        if (toText) {
            m_text->moveCursor(QTextCursor::End);
            m_text->insertPlainText(moved);
            m_text->moveCursor(QTextCursor::End);
        } else {
            m_signature->setPlainText(moved + m_signature->toPlainText());
            m_signature->moveCursor(QTextCursor::Start);
        }
    }
    SetCipherBlock(block);
    // Puts the view's cursor at the end being worked on, so the next piece is in sight.
    m_cipherView->moveCursor(toText ? QTextCursor::Start : QTextCursor::End);
}

void EditorPage::Menu_PasteCryptClick()
{
    // The clipboard text is encoded to CP1251 and then converted from ANSI to OEM, replacing the
    // whole block.
    SetCipherBlock(AnsiToOem(platform::fromUnicode(GetClipboardText(), platform::CodePage::Cp1251)));
}

void EditorPage::Button_Edit_CriptoBlockSaveClick()
{
    // The block is appended: an existing file is not replaced.
    const QString path = m_engine.services()
                             .ui
                             .saveFileName({.caption = QStringLiteral("Сохранить в файл"),
                                            .filter = QStringLiteral("ТЛГ файлы (*.tlg)|*.tlg"),
                                            .defaultExt = QStringLiteral("tlg"),
                                            .confirmOverwrite = false})
                             .path;
    if (path.isEmpty())
        return;
    // A write failure is only journaled as an error; no message box is shown.
    if (!TelegramFiles::AppendToFile(path, m_cipherBlock)) {
        m_engine.journal().AddText(QStringLiteral("ОШИБКА ЗАПИСИ ФАЙЛА: ") + path, kJournalError);
        return;
    }
    info(QStringLiteral("Сохранено содержимое криптоблока в файле: ") + path);
}

void EditorPage::Button_Edit_CriptoBlockToPerforatorClick()
{
    // Does nothing unless the perforator is enabled in the config. An empty block goes straight to
    // reading the tape.
    if (!m_engine.config().prfEnable)
        return;
    std::optional<bool> read = true;
    if (!m_cipherBlock.isEmpty())
        read = m_hooks.chooseTapeRead ? m_hooks.chooseTapeRead() : std::nullopt;
    if (!read)
        return;
    // A failed tape read keeps the old block, but the view is redrawn anyway. The direct
    // assignment plus redraw does what SetCipherBlock does.
    if (*read) {
        if (const std::optional<QByteArray> tape = m_hooks.readTape ? m_hooks.readTape() : std::nullopt)
            m_cipherBlock = *tape;
        ShowPerforatorString();
    } else if (m_hooks.punchOem) {
        m_hooks.punchOem(m_cipherBlock);
    }
}

void EditorPage::fitHeadFields()
{
    // Digit-like fields get fixed widths from their samples at the edit's current font, so this
    // must run again after any font change.
    const std::pair<QLineEdit*, const QString&> fixed[] = {{m_net, kNetSample},
                                                           {m_index, kIndexSample},
                                                           {m_schema, kSchemaSample},
                                                           {m_words, kWordsSample},
                                                           {m_fromData, kFromDataSample}};
    for (const auto& [edit, sample] : fixed)
        edit->setFixedWidth(widthForText(edit, sample));
    // The sender field only gets a minimum width; the grid's column stretch gives it the rest.
    m_from->setMinimumWidth(widthForText(m_from, kFromSample));
}

void EditorPage::SetTextFont(const QFont& font)
{
    // Only the memos and head fields take the font; labels and check boxes keep theirs.
    for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_cipherView, m_signature, m_category, m_index, m_schema, m_from,
                                                      m_words, m_fromData})
        w->setFont(font);
    fitHeadFields();
}

void EditorPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window's font reaches the page after it was built.
    if (event->type() == QEvent::FontChange)
        fitHeadFields();
}

void EditorPage::SetPerforatorButtonVisible(bool visible)
{
    // Both perforator buttons follow the one flag.
    for (QPushButton* b : {m_cipherToPerforator, m_toPerforator})
        b->setVisible(visible);
}

} // namespace vorlink
