/*
 * Persists dump profiles as one subkey per profile under a parent path, with one string value per
 * field, and keeps the in-memory profiles in a list that owns them. WriteDumpProfile and
 * ReadDumpProfile mirror each other value for value: options go through the set-to-text
 * conversion, booleans as "Yes" or "No", and passwords through the password cipher.
 * ReadDumpProfile takes the subkey from the profile's Name, so the caller must set Name before
 * reading, typically on an object just made by AddProfile.
 */
#include "admin/shell/dumpprofiles.h"

#include "admin/shell/passwordcipher.h"
#include "admin/shell/settingsstore.h"

namespace quarim {
namespace {

const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

// Builds the subkey path, e.g. "Dumps" and "Nightly" give "Dumps/Nightly".
QString keyOf(const QString& parentPath, const QString& name)
{
    return parentPath + QLatin1Char('/') + name;
}

} // namespace

// No duplicate check here; the returned pointer is owned by the list and stays valid when later
// profiles are added, because each profile has its own heap object.
TMySQLDumpOptions* TMySQLDumpOptionList::AddProfile(const QString& name)
{
    m_items.push_back(std::make_unique<TMySQLDumpOptions>());
    m_items.back()->Name = name;
    return m_items.back().get();
}

// Returns the first match in the order added, so "nightly" finds a profile named "Nightly".
TMySQLDumpOptions* TMySQLDumpOptionList::FindProfile(const QString& name) const
{
    for (const auto& item : m_items)
        if (item->Name.toLower() == name.toLower())
            return item.get();
    return nullptr;
}

// The index must be in [0, Count()); pointers to the deleted profile become invalid.
void TMySQLDumpOptionList::Delete(int index)
{
    m_items.erase(m_items.begin() + index);
}

void WriteDumpProfile(const TMySQLDumpOptions& p, SettingsStore& store, const QString& parentPath)
{
    const QString key = keyOf(parentPath, p.Name);
    store.createKey(key);
    store.writeString(key, QStringLiteral("SourceOptions"), SetToString(DumpSrcOptionsType(), p.SourceOptions));
    store.writeString(key, QStringLiteral("TargetOptions"), SetToString(DumpTrgOptionsType(), p.TargetOptions));
    store.writeString(key, QStringLiteral("TargetServer"), p.TargetServer);
    store.writeString(key, QStringLiteral("TargetPort"), p.TargetPort);
    store.writeString(key, QStringLiteral("TargetUserName"), p.TargetUserName);
    store.writeString(key, QStringLiteral("TargetPwd"), EncodePassword(p.TargetPwd));
    store.writeString(key, QStringLiteral("TargetDatabase"), p.TargetDatabase);
    // The reader compares with "Yes" exactly, so only this text reads back as true.
    store.writeString(key, QStringLiteral("TargetCompression"), p.TargetCompression ? kYes : kNo);
    store.writeString(key, QStringLiteral("SourceServer"), p.SourceServer);
    store.writeString(key, QStringLiteral("SourcePort"), p.SourcePort);
    store.writeString(key, QStringLiteral("SourceUserName"), p.SourceUserName);
    store.writeString(key, QStringLiteral("SourcePwd"), EncodePassword(p.SourcePwd));
    store.writeString(key, QStringLiteral("SourceDatabase"), p.SourceDatabase);
    store.writeString(key, QStringLiteral("SourceCompression"), p.SourceCompression ? kYes : kNo);
    store.writeString(key, QStringLiteral("SourceTables"), p.SourceTables);
    store.writeString(key, QStringLiteral("DumpFile"), p.DumpFile);
    store.writeString(key, QStringLiteral("LogFileName"), p.LogFileName);
}

bool ReadDumpProfile(TMySQLDumpOptions& p, SettingsStore& store, const QString& parentPath)
{
    // The key is created if absent, so a profile with no stored values reads back with every text
    // empty.
    const QString key = keyOf(parentPath, p.Name);
    store.createKey(key);
    // A missing value reads as an empty string.
    const auto text = [&](const char* name) { return store.readString(key, QLatin1String(name)).value_or(QString()); };
    // A plain password of an older profile is taken once and removed at once.
    const auto password = [&](const char* enciphered, const char* plain) {
        // An enciphered value wins; otherwise the plain one (empty if absent) is taken and
        // deleted, so the next write leaves only the enciphered form.
        if (store.valueExists(key, QLatin1String(enciphered)))
            return DecodePassword(text(enciphered));
        const QString value = text(plain);
        store.deleteValue(key, QLatin1String(plain));
        return value;
    };
    p.SourceOptions = SetFromText(text("SourceOptions"), DumpSrcOptionsType(), {});
    p.TargetOptions = SetFromText(text("TargetOptions"), DumpTrgOptionsType(), {});
    p.TargetServer = text("TargetServer");
    p.TargetPort = text("TargetPort");
    p.TargetUserName = text("TargetUserName");
    p.TargetPwd = password("TargetPwd", "TargetPassword");
    p.TargetDatabase = text("TargetDatabase");
    // Any stored text other than "Yes", including a missing value, gives false.
    p.TargetCompression = text("TargetCompression") == kYes;
    p.SourceServer = text("SourceServer");
    p.SourcePort = text("SourcePort");
    p.SourceUserName = text("SourceUserName");
    p.SourcePwd = password("SourcePwd", "SourcePassword");
    p.SourceDatabase = text("SourceDatabase");
    p.SourceCompression = text("SourceCompression") == kYes;
    p.SourceTables = text("SourceTables");
    p.DumpFile = text("DumpFile");
    p.LogFileName = text("LogFileName");
    return true;
}

} // namespace quarim
