#pragma once

#include <QString>
#include <QStringList>

namespace quarim {

constexpr int kInputQueryMaxLength = 255;

// Asks through the UI service; True on OK with value set to the text, else value
// is unchanged. passwordChar 0 shows the text.
bool InputQueryEx(const QString& caption, const QString& prompt, QChar passwordChar, QString& value);
// value := defaultValue first, so after Cancel it equals the default.
bool InputQueryExDef(const QString& caption, const QString& prompt, const QString& defaultValue, QChar passwordChar,
                     QString& value);
// The Name=Value lines in a read-only two-column list; True when closed with OK.
bool ShowNameValueDialog(const QString& caption, const QString& prompt, const QStringList& items);

} // namespace quarim
