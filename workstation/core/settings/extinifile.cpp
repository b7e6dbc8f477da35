/*
 * Reads the workstation's settings file in code page 1251 and turns each missing section or key
 * into one line of a growing error text. Start-up can then show every missing name at once. A read
 * that finds nothing falls back to the caller's default. Writes pass straight to the base file and
 * collect nothing. ClearErrors starts a new collection, and HasErrors and GetErrors read it.
 */
#include "workstation/core/settings/extinifile.h"

#include <limits>

namespace workstation {

TExtIniFile::TExtIniFile(const QString& path)
    : platform::IniFile(path, platform::CodePage::Cp1251)
{
}

void TExtIniFile::ClearErrors()
{
    m_errors.clear();
    m_hasErrors = false;
}

void TExtIniFile::AddError(const QString& text)
{
    // Appends and never replaces, so every miss since the last ClearErrors stays in the text.
    m_errors += text;
    m_hasErrors = true;
}

bool TExtIniFile::CheckSection(const QString& section)
{
    if (sectionExists(section))
        return true;
    // Each built line begins with a newline, so the lines stack in one box, and the text itself
    // starts with a line break.
    AddError(QStringLiteral("\nНе найдена секция [") + section + QLatin1Char(']'));
    return false;
}

bool TExtIniFile::CheckKey(const QString& section, const QString& key)
{
    if (valueExists(section, key))
        return true;
    AddError(QStringLiteral("\nНе найдена переменная [") + section + QStringLiteral("].") + key);
    return false;
}

bool TExtIniFile::checkRead(const QString& section, const QString& key)
{
    // A missing section gives its own line only; the key is not checked then.
    return CheckSection(section) && CheckKey(section, key);
}

QString TExtIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue)
{
    return checkRead(section, key) ? readString(section, key, defaultValue) : defaultValue;
}

int TExtIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue)
{
    if (!checkRead(section, key))
        return defaultValue;
    // The base reads a wider number. For example, 3000000000 is above 2147483647 and gives the
    // default, and unlike a missing key it adds no error line.
    const long long value = readInteger(section, key, defaultValue);
    // A number that does not fit the 32-bit setting is no number for it.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return defaultValue;
    return int(value);
}

bool TExtIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue)
{
    return checkRead(section, key) ? readBool(section, key, defaultValue) : defaultValue;
}

platform::Outcome TExtIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Writes check nothing and add no error line; the Outcome alone tells whether the file took
    // the value.
    return writeString(section, key, value);
}

platform::Outcome TExtIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return writeInteger(section, key, value);
}

platform::Outcome TExtIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return writeBool(section, key, value);
}

} // namespace workstation
