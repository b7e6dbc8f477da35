#pragma once

#include <QString>

namespace platform {
class UiService;
class IniFile;
} // namespace platform

namespace workstation {

class TExtIniFile;

// A stored password: empty stays empty, "+text" is plain text (written back as
// cipher letters when rewrite is set; a failed write is told with the file and
// the cause), anything else is cipher letters.
// The TExtIniFile form collects an error line when the key is missing.
QString ReadIniPassword(platform::UiService& ui, TExtIniFile& ini, const QString& section, const QString& key, bool rewrite);
QString ReadIniPassword(platform::UiService& ui, platform::IniFile& ini, const QString& section, const QString& key,
                        bool rewrite);
// The plain password of a stored value, without writing anything back.
QString plainPassword(const QString& stored);

} // namespace workstation
