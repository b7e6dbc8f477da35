#pragma once

#include <QByteArray>
#include <QString>

namespace vorlink {

// The program's own telegram editor. The default files nothing.
class TelegramEditor {
public:
    virtual ~TelegramEditor() = default;
    // Files the text as a new outgoing telegram without asking the operator.
    virtual void FileWithoutConfirmation(const QString& text) { (void)text; }
    // "В редактор" of the sent list, the queue and the search: the text goes into the editor page.
    virtual void LoadToEditor(const QString& text) { (void)text; }
    // "В редактор" of the received list: its shown text, and its line text for the cipher block.
    virtual void ReceivedToEditor(const QString& text, const QByteArray& lineText)
    {
        (void)text;
        (void)lineText;
    }
    // The AutoKSS request: the editor's index field takes index, its text the one line.
    virtual void FillRequest(const QString& index, const QString& line)
    {
        (void)index;
        (void)line;
    }
    // "Переслать" of the received list: the shown text and the telegram's file.
    virtual void ForwardTelegram(const QString& text, const QString& sourcePath)
    {
        (void)text;
        (void)sourcePath;
    }
    // "Вывести на ПЛ" of the received list: the telegram's line text (code page 866) to tape.
    virtual void PunchTelegram(const QByteArray& lineText) { (void)lineText; }
};

} // namespace vorlink
