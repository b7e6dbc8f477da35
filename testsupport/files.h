#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// The whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Replaces the file's contents (and makes its folder); false when it cannot be written.
bool writeFile(const QString& path, const QByteArray& bytes);
// Adds to the end of the file.
bool appendFile(const QString& path, const QByteArray& bytes);
// The file's non-empty lines, read as UTF-8 (UI_LOG files, module logs).
QStringList readLines(const QString& path);
// Moves the calling process into a mount namespace of its own (in a user namespace
// of its own where it is not root), whose mounts nobody else sees; false when the
// system does not allow it.
bool enterOwnMountNamespace();

// A temporary folder removed with the object; files are named relative to it.
class TempFolder {
public:
    TempFolder() = default;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QByteArray read(const QString& name) const { return readFile(filePath(name)); }
    bool write(const QString& name, const QByteArray& bytes) const { return writeFile(filePath(name), bytes); }
    bool exists(const QString& name) const;
    // Empties the folder, keeping it.
    bool clear() const;

private:
    QTemporaryDir m_dir;
};

// A temporary folder that is the process's current folder while the object lives,
// for code that writes beside the program (journals, settings).
class TempCurrentFolder : public TempFolder {
public:
    TempCurrentFolder();
    ~TempCurrentFolder();

private:
    QString m_previous;
};

// While it lives, no file of this process grows past the given size: a write
// beyond it fails (EFBIG) as it would on a full disk, after writing what fits.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace testsupport
