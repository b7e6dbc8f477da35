#pragma once

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// A settings file with the semantics of Windows profile files: sections and keys
// match case-insensitively (first match wins), values are trimmed and lose one
// pair of surrounding double quotes, only lines starting with ';' are comments,
// and every write reaches the disk at once (atomically; new lines end in CR LF).
// A file that starts with UTF-8's byte order mark is UTF-8 throughout, names and
// values, read and written.
// Lines that are not written stay byte for byte as they were, line ends and all,
// and so does a value written that reads back as the stored text already does
// ("030" written as 30, a quoted text as its words).
class IniFile {
public:
    // Lines one program's IniFiles share when handed the same one (the window's
    // settings and the serial ports' thread): a file unchanged since one of them
    // read it is not read again. Made in the program's main, outliving them.
    class SharedLines;
    explicit IniFile(QString path, CodePage codePage = CodePage::Cp1251, SharedLines* shared = nullptr);

    const QString& fileName() const { return m_path; }
    CodePage codePage() const { return m_codePage; }
    bool exists() const;
    // Why the file, which is there, is not read: a link, a FIFO, a device, a folder,
    // a file too large. Its values then read as missing and no write replaces it.
    Refusal refusal() const;

    // A file an editor saved as UTF-8 with its byte order mark holds UTF-8 text
    // throughout: values read and written through these two keep it so, whatever
    // code page the caller names.
    QString decode(QByteArrayView bytes, CodePage codePage) const;
    QByteArray encode(QStringView text, CodePage codePage) const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    QByteArray readBytes(const QString& section, const QString& key, const QByteArray& defaultValue = {}) const;
    // Optional sign and decimal digits, or 0x / $ hex, and then nothing or a remark
    // after ';' ("10 ; seconds"); anything else gives the default.
    long long readInteger(const QString& section, const QString& key, long long defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    bool sectionExists(const QString& section) const; // a section with no keys reads as missing
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sectionNames() const;
    QStringList keyNames(const QString& section) const;

    // Each fails with the reason, leaving the file as it was, when it could not be
    // read or written or when a name or value would not read back as written: a
    // line break anywhere, an empty key or one holding '=' or starting with ';' or
    // '[', an empty section name or one holding ']'.
    Outcome writeString(const QString& section, const QString& key, const QString& value);
    Outcome writeBytes(const QString& section, const QString& key, const QByteArray& value);
    Outcome writeInteger(const QString& section, const QString& key, long long value);
    Outcome writeBool(const QString& section, const QString& key, bool value);
    Outcome deleteKey(const QString& section, const QString& key);
    Outcome eraseSection(const QString& section);

    // Holds the writes that follow in memory, where reads see them, until
    // endUpdate() stores them in one atomic rewrite: for writers of many keys.
    void beginUpdate();
    // Whether the writes held so far change any line of the file.
    bool updateChanges() const;
    // Fails with the reason, leaving the file as it was, when it could not be read or written.
    // An update that changed no line leaves the file alone (same inode, owner, mode, links).
    Outcome endUpdate();

    // While one lives, the reads through the file take its lines as the first of
    // them found them, without asking the file again: a reader of many keys sees
    // one state of the file at the cost of one look at it. Reads after it ends
    // see every change made meanwhile.
    class ReadOnce {
    public:
        explicit ReadOnce(const IniFile& file);
        ~ReadOnce();
        ReadOnce(const ReadOnce&) = delete;
        ReadOnce& operator=(const ReadOnce&) = delete;

    private:
        const IniFile& m_file;
    };

    // Owner-only permissions for files holding secrets; applied on every write.
    // Otherwise a rewrite keeps the file's permissions (0644 for a new file).
    void setPrivate(bool ownerOnly) { m_ownerOnly = ownerOnly; }

private:
    std::optional<QByteArray> lookup(const QString& section, const QString& key) const;
    // value in place of the key's, unless storedMeansValue says its stored text reads as it already;
    // keepRemark keeps the remark after a stored number.
    Outcome writeValue(const QString& section, const QString& key, const QByteArray& value,
                       const std::function<bool(const QByteArray&)>& storedMeansValue, bool keepRemark = false);
    // Nothing when the file exists but cannot be read.
    std::optional<std::vector<QByteArray>> readLines() const;
    std::vector<QByteArray> loadLines() const;
    Outcome storeLines(const std::vector<QByteArray>& lines);
    // The reason a file that exists could not be read.
    Outcome unreadable() const;

    // The file as its lines were taken: which file, how long, when last changed.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    // The sections and keys of the lines, for reads by name.
    struct Index;
    using Lines = std::shared_ptr<const std::vector<QByteArray>>;
    struct Snapshot {
        Stamp stamp;
        Lines lines;
        std::shared_ptr<const Index> index; // made at the first read by name
    };
    std::shared_ptr<const Index> index() const;
    // The file's stamp and the time it was taken at; nothing when it is not there.
    static std::optional<Stamp> stampNow(const QString& path, qint64& nowNs);

    QString m_path;
    CodePage m_codePage;
    SharedLines* m_shared;
    bool m_ownerOnly = false;
    // The lines last read, kept while the file keeps its stamp: a reader of many
    // keys reads the file once, and still sees every change made to it since, by
    // this object, another one or another program. (So even reads change the
    // object: one thread at a time, as for its writes.)
    mutable std::optional<Snapshot> m_snapshot;
    // How many ReadOnce live, and whether the lines kept were found current since the first began.
    mutable int m_readOnce = 0;
    mutable bool m_currentForReadOnce = false;
    // The lines of an update in progress; nothing when the file could not be read.
    std::optional<std::optional<std::vector<QByteArray>>> m_pending;
    // The lines as the update found them.
    std::vector<QByteArray> m_pendingFrom;
};

class IniFile::SharedLines {
public:
    SharedLines() = default;
    SharedLines(const SharedLines&) = delete;
    SharedLines& operator=(const SharedLines&) = delete;

private:
    friend class IniFile;
    // The lines some IniFile keeps of the file with this stamp; nothing when none does.
    Lines find(const Stamp& stamp);
    void keep(const Stamp& stamp, const Lines& lines);

    std::mutex m_mutex;
    // By the file's device and inode: the last lines kept of each, while one keeps them.
    std::map<std::pair<quint64, quint64>, std::pair<Stamp, std::weak_ptr<const std::vector<QByteArray>>>> m_byFile;
};

} // namespace platform
