#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace quarim {

// The per-user store that stands in for the registry: keys below keys, each with
// typed values. Key and value names are compared without regard to case and keep
// the case they were written with; subkeys and values are listed alphabetically.
// Key paths separate their names with "/". The whole store lives in one text file
// (format: admin/shell/README.md) written atomically with mode 0600.
class SettingsStore {
public:
    enum class ValueType { String, Integer };

    explicit SettingsStore(QString filePath);
    // QUARIM_SETTINGS when set, else quarim.settings in the user's config folder.
    static QString defaultFilePath();
    const QString& filePath() const { return m_filePath; }

    // A missing file is an empty store. False, with the store left empty, when the
    // file cannot be read or is not a store.
    bool load();
    // Refused after a failed load, so a store that could not be read is not overwritten.
    [[nodiscard]] bool save() const;
    // Writes only what changed since the load (or the last save of changes), into
    // the file as it is now: what another program saved meanwhile stays. Nothing
    // changed, nothing written; no file, the whole store.
    [[nodiscard]] bool saveChanges() const;
    const QString& errorText() const { return m_error; }
    // Why the last save failed ("No space left on device"); the old file is kept.
    const QString& saveErrorText() const { return m_saveError; }

    bool keyExists(const QString& path) const;
    void createKey(const QString& path);
    // The key with everything below it.
    bool deleteKey(const QString& path);
    // Gives a key a new last name; false when the key is missing or another key
    // already has that name.
    bool renameKey(const QString& path, const QString& newName);
    QStringList subKeyNames(const QString& path) const;
    QStringList valueNames(const QString& path) const;

    bool valueExists(const QString& path, const QString& name) const;
    std::optional<ValueType> valueType(const QString& path, const QString& name) const;
    // An integer value reads as its decimal text.
    std::optional<QString> readString(const QString& path, const QString& name) const;
    // A string value reads as a number when it is one.
    std::optional<qint32> readInteger(const QString& path, const QString& name) const;
    // Writing creates the key.
    void writeString(const QString& path, const QString& name, const QString& value);
    void writeInteger(const QString& path, const QString& name, qint32 value);
    bool deleteValue(const QString& path, const QString& name);

    // The text of the whole store, as saved.
    QString toText() const;
    bool fromText(const QString& text);

private:
    struct Value {
        QString name;
        ValueType type = ValueType::String;
        QString text;
    };
    struct Key {
        QString name;
        std::map<QString, Value> values;                 // by lower-case name
        std::map<QString, std::unique_ptr<Key>> subkeys; // by lower-case name
    };

    const Key* find(const QString& path) const;
    const Value* findValue(const QString& path, const QString& name) const;
    Key* findOrCreate(const QString& path);
    void writeKey(QString& out, const Key& key, const QString& path) const;
    // Every key path and every value, each by its lower-case path (and name).
    struct Flat {
        std::map<QString, QString> keys;
        std::map<QString, std::pair<QString, Value>> values;
    };
    Flat flattened() const;

    QString m_filePath;
    Key m_root;
    QString m_error;
    mutable QString m_saveError;
    bool m_loadFailed = false;
    // The store's text as last read or saved: what a save of changes compares with.
    mutable QString m_savedText;
    // The file began with a byte order mark (an editor put it there): kept on save.
    bool m_byteOrderMark = false;
};

} // namespace quarim
