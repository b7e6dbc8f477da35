#pragma once

#include <QString>

namespace vorlink {

// The clipboard holds plain text; the callers convert from and to line text.
void CopyTextToClipboard(const QString& text);
QString GetClipboardText();

} // namespace vorlink
