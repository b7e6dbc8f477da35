#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

constexpr int kInputQueryMaxLength = 255;

// Asks through `ui`; True on OK with value set to the text, else value
// is unchanged. passwordChar 0 shows the text.
bool InputQueryEx(platform::UiService& ui, const QString& caption, const QString& prompt, QChar passwordChar, QString& value);
// value := defaultValue first, so after Cancel it equals the default.
bool InputQueryExDef(platform::UiService& ui, const QString& caption, const QString& prompt, const QString& defaultValue,
                     QChar passwordChar, QString& value);
// The Name=Value lines in a read-only two-column list; True when closed with OK.
bool ShowNameValueDialog(platform::UiService& ui, const QString& caption, const QString& prompt, const QStringList& items);

} // namespace quarim
