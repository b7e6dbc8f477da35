/*
 * Copies text to the application clipboard, clearing it first, and reads its plain text back.
 */
#include "link/channel/widgets/clipboardtext.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vorlink {

void CopyTextToClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString GetClipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace vorlink
