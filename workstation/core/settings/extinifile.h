#pragma once

#include "platform/inifile.h"

#include <QString>

namespace workstation {

// A settings file that collects one readable line for every section or key it
// was asked for and did not find, so start-up can show them all in one box.
// The lower-case reads and writes of the base stay available and never collect.
class TExtIniFile : public platform::IniFile {
public:
    explicit TExtIniFile(const QString& path);

    void ClearErrors();
    bool HasErrors() const { return m_hasErrors; }
    const QString& GetErrors() const { return m_errors; }
    void AddError(const QString& text);

    // False (and one error line) when the section or key is missing.
    bool CheckSection(const QString& section);
    bool CheckKey(const QString& section, const QString& key);

    // The default, with an error line, when the section or key is missing.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue);
    int ReadInteger(const QString& section, const QString& key, int defaultValue);
    bool ReadBool(const QString& section, const QString& key, bool defaultValue);

    platform::Outcome WriteString(const QString& section, const QString& key, const QString& value);
    platform::Outcome WriteInteger(const QString& section, const QString& key, int value);
    platform::Outcome WriteBool(const QString& section, const QString& key, bool value);

private:
    bool checkRead(const QString& section, const QString& key);

    QString m_errors;
    bool m_hasErrors = false;
};

} // namespace workstation
