#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;

namespace vorlink {

// The about box of the main menu's "?", naming the copy by its instance title.
class TForm_About : public QDialog {
public:
    explicit TForm_About(const QString& instanceTitle, QWidget* parent = nullptr);
};

// "Завершить работу программы?" with "Да" (accepted) and "Нет", captioned with
// the copy's instance title.
class TForm_Exit : public QDialog {
public:
    explicit TForm_Exit(const QString& instanceTitle, QWidget* parent = nullptr);
};

// The settings lock's prompt: at most 16 characters, shown as '*'.
class TForm_Access : public QDialog {
public:
    explicit TForm_Access(QWidget* parent = nullptr);
    // One command's prompts: the field reads "0" before the first, a wrong code
    // stays in it for the next, and it is emptied once the command is done.
    void StartPrompts();
    // The typed code, or nothing when cancelled.
    std::optional<QString> AskCode();
    void EndPrompts();

private:
    QLineEdit* m_edit;
};

// The error window: collects the journal's write failures, on top of everything.
class TForm_PrtWindowMessage : public QDialog {
public:
    explicit TForm_PrtWindowMessage(QWidget* parent = nullptr);
    void AddMessage(const QString& text);
    QString Text() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QPlainTextEdit* m_memo;
};

// The row "Выполнить" (the default, accepts) and "Отмена" (rejects), right-aligned.
QHBoxLayout* runCancelRow(QDialog& dialog);

// Whether dialogs may be shown: not when the program runs with UI_LOG.
bool interactiveUi();

} // namespace vorlink
