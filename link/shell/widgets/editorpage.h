#pragma once

#include "link/shell/editor/editortelegram.h"
#include "link/shell/widgets/tform_confirmsendtlg.h"

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QMenu;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vorlink {

class TForm_LoadToEditor;
struct LoadChoice;
class VumoEngine;
struct SettingsControls;

// Where the editor's commands go beyond the page.
struct EditorPageHooks {
    std::function<void()> showEditor;
    std::function<void()> showJournal;
    std::function<void()> refreshQueue;
    std::function<void()> autoKss;
    // The tape input dialog: its text (code page 866) after "Принять".
    std::function<std::optional<QByteArray>()> readTape;
    // The tape output dialog, with line text or with wide text.
    std::function<void(const QByteArray&)> punchOem;
    std::function<void(const QString&)> punchWide;
    // The chooser "Перфоратор": true to read, false to punch, nothing when cancelled.
    std::function<std::optional<bool>()> chooseTapeRead;
};

// The page "Редактор": the operator writes, loads and files a telegram, with its
// word count, from-line and cipher block.
class EditorPage : public QWidget {
public:
    EditorPage(VumoEngine& engine, ConfirmFormSource confirm, QWidget* parent = nullptr);
    void SetHooks(EditorPageHooks hooks) { m_hooks = std::move(hooks); }

    // The [EDITOR] and [OPERATOR] values the page's controls show; the page
    // keeps the engine's copy up to date as the operator changes them.
    void ApplySettings(const SettingsControls& controls);

    // Fills the engine's EditorLines and the 8-bit text from the controls.
    EditorTelegram BuildEditorTelegram();
    // Files the telegram; with confirm the operator is asked first.
    enum class FileOutcome { Filed, Cancelled, Failed };
    FileOutcome FileEditorTelegram(const EditorTelegram& telegram, bool confirm);
    // fromControl: "Очистить" or Ctrl+N (the editor page is then shown).
    void Action_NewTlgExecute(bool fromControl);
    // A text from another page replaces the editor text.
    void SetEditorText(const QString& text);
    // "В редактор" of the received telegrams: the text, or in cipher mode the line's text as the block.
    void Button_Receive_ToEditorClick(const QString& memoText, const QByteArray& rawText);
    void FillRequest(const QString& index, const QString& line);
    QString OperatorName() const;
    bool OperatorListVisible() const;

    // The cipher block (code page 866 with its markers) and its view.
    const QByteArray& CipherBlock() const { return m_cipherBlock; }
    void SetCipherBlock(const QByteArray& block);
    // Whether the cipher block's "Перфоратор" button may be shown.
    void SetPerforatorButtonVisible(bool visible);
    QMenu* CipherMenu() const { return m_cipherMenu; }
    QList<QPushButton*> MoveButtons() const { return m_moveButtons; }

    QPlainTextEdit* Memo() const { return m_text; }
    QPlainTextEdit* Signature() const { return m_signature; }
    QPlainTextEdit* CipherView() const { return m_cipherView; }
    QComboBox* Category() const { return m_category; }
    QLineEdit* Net() const { return m_net; }
    QLineEdit* Index() const { return m_index; }
    QLineEdit* Schema() const { return m_schema; }
    QCheckBox* FromUse() const { return m_fromUse; }
    QLineEdit* From() const { return m_from; }
    QLineEdit* Words() const { return m_words; }
    QLineEdit* FromData() const { return m_fromData; }
    QCheckBox* CipherMode() const { return m_cipherMode; }
    QCheckBox* AutoFormat() const { return m_autoFormat; }
    QCheckBox* ShowRegisters() const { return m_showRegisters; }
    QPushButton* SendButton() const { return m_send; }
    QPushButton* PerforatorButton() const { return m_toPerforator; }
    QWidget* CipherPanel() const { return m_cipherPanel; }
    QComboBox* OperatorList() const { return m_operators; }
    // The screen font ([FONT]) for the texts and the head's fields.
    void SetTextFont(const QFont& font);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Handlers, reached through the page's buttons, fields and the cipher block's pop-up menu.
    void Button_SendClick();
    void Memo_EditChange();
    void TntComboBox_Editor_CategoryChange();
    void CheckBox_FromClick();
    void CheckBox_EditorCriptoModeClick();
    void Button_Editor_LoadClick();
    // The load dialog's choice carried out.
    void LoadToEditor(const LoadChoice& choice);
    void Button_PrintClick();
    void Button_Editor_ToPerforatorClick();
    void TntComboBox_OperatorListChange();
    void ShowPerforatorString();
    // The four move buttons; with drop (Shift held) the piece is thrown away.
    enum class CipherMove { FirstCharacter, FirstLine, LastCharacter, LastLine };
    void MoveCipherText(CipherMove move, bool drop);
    void TntMemo_Edit_PerforatorStringChange();
    void Menu_PasteCryptClick();
    void Button_Edit_CriptoBlockSaveClick();
    // "Перфоратор" of the cipher block bar.
    void Button_Edit_CriptoBlockToPerforatorClick();
    // The head's short fields as wide as their values; the town name takes the rest.
    void fitHeadFields();
    EditorFields fields() const;
    void info(const QString& text);
    void call(const std::function<void()>& hook) const;

    VumoEngine& m_engine;
    const ConfirmFormSource m_confirm;
    TForm_LoadToEditor* m_load;
    EditorPageHooks m_hooks;
    QByteArray m_cipherBlock;
    bool m_changing = false;

    QComboBox* m_category;
    QLabel* m_indexLabel;
    QLineEdit* m_net;
    QLineEdit* m_index;
    QLineEdit* m_schema;
    QCheckBox* m_fromUse;
    QLineEdit* m_from;
    QLineEdit* m_words;
    QLineEdit* m_fromData;
    QPlainTextEdit* m_text;
    QCheckBox* m_cipherMode;
    QWidget* m_cipherPanel;
    QPlainTextEdit* m_cipherView;
    QPlainTextEdit* m_signature;
    QCheckBox* m_showRegisters;
    QCheckBox* m_autoFormat;
    QPushButton* m_send;
    QComboBox* m_operators;
    QMenu* m_cipherMenu;
    QAction* m_pasteCipher = nullptr;
    QPushButton* m_cipherToPerforator;
    QPushButton* m_toPerforator = nullptr;
    QList<QPushButton*> m_moveButtons;
};

} // namespace vorlink
