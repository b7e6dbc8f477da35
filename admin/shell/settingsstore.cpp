/*
 * Keeps the program's settings as a tree of keys holding named string and integer values, looked
 * up without regard to case, and stores it in a line-based text file. Keys are addressed by
 * slash-separated paths; each key keeps the spelling it was created or renamed with, while its
 * maps are indexed by the lower-case form. load parses the file through fromText and records the
 * tree's text as the saved baseline. save rewrites the whole file, while saveChanges replays only
 * what differs from that baseline onto the file's current content under a lock. A failed load
 * blocks both.
 */
#include "admin/shell/settingsstore.h"

#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/textencoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarim {
namespace {

constexpr char kFileVariable[] = "QUARIM_SETTINGS";
// Far above what connections, histories and window places ever take; a larger
// file is not this store.
constexpr qint64 kMaxFileSize = qint64(64) << 20;
const QString kHeader = QStringLiteral("# Quarim settings store 1");
// Each value line carries one of these tags after the "=" to give its type; an integer is still
// kept as decimal text.
const QString kStringTag = QStringLiteral("sz:");
const QString kIntegerTag = QStringLiteral("dword:");

QStringList pathNames(const QString& path)
{
    // Empty parts are skipped, so "a//b/" means "a/b" and an empty path means the root key.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Backslash, newline and carriage return are always escaped so each entry stays on one line; in
// value names "=", "[" and "#" are escaped too, since an "=" would end the name and a line
// starting with "[" or "#" would read as a section or a comment.
QString escaped(const QString& text, bool name)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (name && (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char('#')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// Reads escaped text up to an unescaped stop character (none: to the end).
QString unescaped(const QString& text, qsizetype& pos, QChar stop)
{
    QString out;
    while (pos < text.size()) {
        const QChar c = text[pos];
        // The stop character is left unread with pos on it, so the caller can tell a stop from the
        // end of the text.
        if (!stop.isNull() && c == stop)
            break;
        ++pos;
        if (c != QLatin1Char('\\') || pos >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[pos++];
        out += next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('r') ? QChar(u'\r') : next;
    }
    return out;
}

} // namespace

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString SettingsStore::defaultFilePath()
{
    const QString named = qEnvironmentVariable(kFileVariable);
    if (!named.isEmpty())
        return named;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/winzelk/quarim.settings");
}

const SettingsStore::Key* SettingsStore::find(const QString& path) const
{
    const Key* key = &m_root;
    for (const QString& name : pathNames(path)) {
        // Maps are indexed by the lower-case name, so "Conn/Alpha" and "conn/ALPHA" find the same
        // key.
        const auto it = key->subkeys.find(name.toLower());
        if (it == key->subkeys.end())
            return nullptr;
        key = it->second.get();
    }
    return key;
}

SettingsStore::Key* SettingsStore::findOrCreate(const QString& path)
{
    Key* key = &m_root;
    for (const QString& name : pathNames(path)) {
        auto& slot = key->subkeys[name.toLower()];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = name;
        }
        key = slot.get();
    }
    return key;
}

bool SettingsStore::keyExists(const QString& path) const
{
    return find(path) != nullptr;
}

void SettingsStore::createKey(const QString& path)
{
    findOrCreate(path);
}

bool SettingsStore::deleteKey(const QString& path)
{
    QStringList names = pathNames(path);
    // The root, named by an empty path, cannot be deleted; erasing a slot removes the whole
    // subtree below it.
    if (names.isEmpty())
        return false;
    const QString last = names.takeLast();
    Key* parent = const_cast<Key*>(find(names.join(QLatin1Char('/'))));
    return parent && parent->subkeys.erase(last.toLower()) > 0;
}

bool SettingsStore::renameKey(const QString& path, const QString& newName)
{
    QStringList names = pathNames(path);
    if (names.isEmpty() || newName.isEmpty() || newName.contains(QLatin1Char('/')))
        return false;
    const QString last = names.takeLast().toLower();
    Key* parent = const_cast<Key*>(find(names.join(QLatin1Char('/'))));
    if (!parent)
        return false;
    const auto at = parent->subkeys.find(last);
    if (at == parent->subkeys.end())
        return false;
    const QString newLower = newName.toLower();
    // A new name that differs only in case from the old one is allowed and just changes the
    // spelling; a sibling already holding the name under any spelling makes it fail.
    if (newLower != last && parent->subkeys.count(newLower) > 0)
        return false;
    // The key is moved out before its slot is erased, since erasing the slot would destroy it,
    // then stored under the new lower-case name.
    std::unique_ptr<Key> key = std::move(at->second);
    parent->subkeys.erase(at);
    key->name = newName;
    parent->subkeys[newLower] = std::move(key);
    return true;
}

QStringList SettingsStore::subKeyNames(const QString& path) const
{
    QStringList names;
    if (const Key* key = find(path))
        for (const auto& [lower, sub] : key->subkeys)
            names << sub->name;
    return names;
}

QStringList SettingsStore::valueNames(const QString& path) const
{
    QStringList names;
    if (const Key* key = find(path))
        for (const auto& [lower, value] : key->values)
            names << value.name;
    return names;
}

bool SettingsStore::valueExists(const QString& path, const QString& name) const
{
    return valueType(path, name).has_value();
}

const SettingsStore::Value* SettingsStore::findValue(const QString& path, const QString& name) const
{
    const Key* key = find(path);
    if (!key)
        return nullptr;
    const auto it = key->values.find(name.toLower());
    return it == key->values.end() ? nullptr : &it->second;
}

std::optional<SettingsStore::ValueType> SettingsStore::valueType(const QString& path, const QString& name) const
{
    const Value* value = findValue(path, name);
    return value ? std::optional<ValueType>(value->type) : std::nullopt;
}

std::optional<QString> SettingsStore::readString(const QString& path, const QString& name) const
{
    const Value* value = findValue(path, name);
    return value ? std::optional<QString>(value->text) : std::nullopt;
}

std::optional<qint32> SettingsStore::readInteger(const QString& path, const QString& name) const
{
    const std::optional<QString> text = readString(path, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // A string value that reads as a number is accepted too; surrounding blanks are ignored, and
    // text that is no 32-bit number gives nullopt.
    const qint32 number = text->trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(number) : std::nullopt;
}

void SettingsStore::writeString(const QString& path, const QString& name, const QString& value)
{
    Value& slot = findOrCreate(path)->values[name.toLower()];
    if (slot.name.isEmpty())
        slot.name = name;
    slot.type = ValueType::String;
    slot.text = value;
}

void SettingsStore::writeInteger(const QString& path, const QString& name, qint32 value)
{
    Value& slot = findOrCreate(path)->values[name.toLower()];
    if (slot.name.isEmpty())
        slot.name = name;
    slot.type = ValueType::Integer;
    slot.text = QString::number(value);
}

bool SettingsStore::deleteValue(const QString& path, const QString& name)
{
    Key* key = const_cast<Key*>(find(path));
    return key && key->values.erase(name.toLower()) > 0;
}

void SettingsStore::writeKey(QString& out, const Key& key, const QString& path) const
{
    // The root gets no section line and its own values are not written; every key below gets a
    // "[path]" line even when empty, which fromText turns back into a key.
    if (!path.isEmpty()) {
        out += QLatin1Char('[') + escaped(path, false) + QStringLiteral("]\n");
        for (const auto& [lower, value] : key.values)
            out += escaped(value.name, true) + QLatin1Char('=') + (value.type == ValueType::Integer ? kIntegerTag : kStringTag)
                + escaped(value.text, false) + QLatin1Char('\n');
    }
    for (const auto& [lower, sub] : key.subkeys)
        writeKey(out, *sub, path.isEmpty() ? sub->name : path + QLatin1Char('/') + sub->name);
}

QString SettingsStore::toText() const
{
    QString out = kHeader + QLatin1Char('\n');
    writeKey(out, m_root, QString());
    return out;
}

bool SettingsStore::fromText(const QString& text)
{
    m_root.values.clear();
    m_root.subkeys.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().trimmed() != kHeader) {
        m_error = QStringLiteral("%1 is not a Quarim settings store").arg(m_filePath);
        return false;
    }
    Key* key = nullptr;
    QString path;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('['))) {
            pos = 1;
            path = unescaped(line, pos, QLatin1Char(']'));
            key = findOrCreate(path);
            continue;
        }
        const QString name = unescaped(line, pos, QLatin1Char('='));
        // pos is on the "=" when there is one, so rest starts just after it; pos at the end of the
        // line means no "=" was found.
        const QString rest = line.mid(pos + 1);
        // A value line before any section, one with no "=", or one without a type tag fails the
        // whole load; the reported line number counts from 1, header included.
        if (!key || pos >= line.size() || !(rest.startsWith(kStringTag) || rest.startsWith(kIntegerTag))) {
            m_error = QStringLiteral("%1, line %2: not a value").arg(m_filePath).arg(n + 1);
            m_root.subkeys.clear();
            return false;
        }
        const bool integer = rest.startsWith(kIntegerTag);
        qsizetype from = 0;
        const QString data = unescaped(rest.mid(integer ? kIntegerTag.size() : kStringTag.size()), from, QChar());
        // Example: under "[Connections/Alpha]" the line "Port=dword:3306" stores the integer 3306;
        // a dword that is no number is stored as 0.
        if (integer)
            writeInteger(path, name, data.toInt());
        else
            writeString(path, name, data);
    }
    return true;
}

bool SettingsStore::load()
{
    m_error.clear();
    m_loadFailed = false;
    m_byteOrderMark = false;
    const platform::SmallFileRead read = platform::readSmallFile(m_filePath, kMaxFileSize);
    // A missing file is no error: the store starts empty and can still be saved.
    if (read.missing) {
        m_root.values.clear();
        m_root.subkeys.clear();
        m_savedText = toText();
        return true;
    }
    if (!read.ok()) {
        m_error = QStringLiteral("Cannot read the settings file \"%1\": %2").arg(m_filePath, read.error);
        // m_loadFailed makes save and saveChanges refuse, so a file that could not be read is
        // never overwritten with an empty tree.
        m_loadFailed = true;
        return false;
    }
    // A byte that is no text would come back as a replacement character at the next save.
    const platform::DecodedText text = platform::decodeUtf8File(read.content);
    if (!text.ok()) {
        m_error = QStringLiteral("Cannot read the settings file \"%1\": %2").arg(m_filePath, text.fault());
        m_loadFailed = true;
        return false;
    }
    m_byteOrderMark = text.bom;
    m_loadFailed = !fromText(text.text);
    // The baseline is the tree's own text, not the file's, so a later toText equals it exactly
    // when nothing changed.
    m_savedText = toText();
    return !m_loadFailed;
}

SettingsStore::Flat SettingsStore::flattened() const
{
    Flat flat;
    const std::function<void(const QString&)> walk = [&](const QString& path) {
        if (!path.isEmpty())
            flat.keys[path.toLower()] = path;
        for (const QString& name : valueNames(path))
            if (const Value* value = findValue(path, name))
                flat.values[path.toLower() + QChar(0) + name.toLower()] = {path, *value};
        for (const QString& sub : subKeyNames(path))
            walk(path.isEmpty() ? sub : path + QLatin1Char('/') + sub);
    };
    walk(QString());
    return flat;
}

bool SettingsStore::saveChanges() const
{
    if (m_loadFailed)
        return false;
    // Without a file there is no other program's save to keep: the whole store goes.
    if (!platform::entryExists(m_filePath))
        return save();
    const QString text = toText();
    if (text == m_savedText)
        return true;
    SettingsStore before(m_filePath);
    // before rebuilds the tree as it was at the last load or save, so was and is show what this
    // program removed, added or changed since.
    before.fromText(m_savedText);
    const Flat was = before.flattened();
    const Flat is = flattened();

    // Read, merge and write under a lock, so two programs saving at once both land.
    const QByteArray native = QFile::encodeName(m_filePath);
    int lock = -1;
    for (;;) {
        // Only the file itself, never a link, a pipe or a device put there since the
        // start: the load below refuses either with its reason.
        lock = platform::openRegularFile(m_filePath, 0, platform::Oversize::ReadHead).fd.release();
        // Only a store no other account may open is waited on: on one that others
        // can read, a reader's lock would hold this save (and the program's end)
        // for ever. The save makes it owner-only.
        struct stat held {
        }, named{};
        // On any of these failures the loop ends and the merge goes on without the lock; lock may
        // still hold an open descriptor, closed after the save.
        if (lock < 0 || ::fstat(lock, &held) != 0 || held.st_uid != ::getuid() || (held.st_mode & 077) != 0
            || ::flock(lock, LOCK_EX) != 0)
            break;
        // Still the file of that name, not one a save beside replaced meanwhile.
        if (::stat(native.constData(), &named) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            break;
        ::close(lock);
    }
    // The file is read again under the lock so that changes another program saved form the base of
    // the merge.
    SettingsStore now(m_filePath);
    bool ok = now.load();
    if (ok) {
        // Deletions come first, then new keys, then values that are new or differ in type or text;
        // values this program did not touch keep what the file now holds. Example: this program
        // changed "A/x" while another saved "B/y"; the written file holds both.
        for (const auto& [lower, path] : was.keys)
            if (!is.keys.count(lower))
                now.deleteKey(path);
        for (const auto& [lower, entry] : was.values)
            if (!is.values.count(lower))
                now.deleteValue(entry.first, entry.second.name);
        for (const auto& [lower, path] : is.keys)
            if (!was.keys.count(lower))
                now.createKey(path);
        for (const auto& [lower, entry] : is.values) {
            const auto old = was.values.find(lower);
            const Value& value = entry.second;
            if (old != was.values.end() && old->second.second.type == value.type && old->second.second.text == value.text)
                continue;
            if (value.type == ValueType::Integer)
                now.writeInteger(entry.first, value.name, value.text.toInt());
            else
                now.writeString(entry.first, value.name, value.text);
        }
        // The lock is held until after this save, so no other program's read, merge and write can
        // interleave.
        ok = now.save();
        m_saveError = now.saveErrorText();
    } else {
        m_saveError = now.errorText();
    }
    if (lock >= 0)
        ::close(lock);
    if (ok)
        m_savedText = text;
    return ok;
}

bool SettingsStore::save() const
{
    if (m_loadFailed)
        return false;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // Stored passwords are in it: the owner alone reads it, from the first byte on.
    const QString text = toText();
    const platform::Outcome saved = platform::replaceFile(
        m_filePath, platform::encodeText(text, platform::TextEncoding::Utf8, m_byteOrderMark).bytes, platform::kOwnerOnlyFile);
    m_saveError = saved.reason();
    if (saved)
        m_savedText = text;
    return saved.ok();
}

} // namespace quarim
