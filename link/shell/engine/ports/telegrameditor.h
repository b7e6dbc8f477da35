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
    // "В редактор" of the lists and the search: the text goes into the editor page.
    virtual void LoadToEditor(const QString& text) { (void)text; }
    // The AutoKSS request: the editor's index field takes index, its text the one line.
    virtual void FillRequest(const QString& index, const QString& line)
    {
        (void)index;
        (void)line;
    }
    // "Переслать" of the received list.
    virtual void ForwardTelegram(const QString& text) { (void)text; }
    // "Вывести на ПЛ" of the received list: the telegram's line text (code page 866) to tape.
    virtual void PunchTelegram(const QByteArray& lineText) { (void)lineText; }
};

} // namespace vorlink
