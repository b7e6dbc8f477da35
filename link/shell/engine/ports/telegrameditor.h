#pragma once

#include <QString>

namespace vorlink {

// The program's own telegram editor. The default files nothing.
class TelegramEditor {
public:
    virtual ~TelegramEditor() = default;
    // Files the text as a new outgoing telegram without asking the operator.
    virtual void FileWithoutConfirmation(const QString& text) { (void)text; }
};

} // namespace vorlink
