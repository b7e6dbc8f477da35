#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// What an attacker with write access to a program's folder, or an unlucky user,
// can leave where the program expects a file of its own.
enum class HostileFile { LinkOutside, LinkToDevice, Fifo, Device, Folder, Huge, Empty };
inline constexpr HostileFile kHostileFiles[]
    = {HostileFile::LinkOutside, HostileFile::LinkToDevice, HostileFile::Fifo, HostileFile::Device,
       HostileFile::Folder,      HostileFile::Huge,         HostileFile::Empty};
const char* hostileFileName(HostileFile kind);

// Makes path that kind of entry (its folder must exist): a link to outside, a link
// to a zero device, a FIFO without a writer, a device like /dev/zero (mknod, so root
// only), a folder, a 1 GiB sparse file, an empty file. False when it could not. The
// zero device a link leads to is one made beside outside where that can be done
// (as root), so that a program that writes through the link spoils that one and
// not the machine's /dev/zero; otherwise it is /dev/zero, which only root could spoil.
bool makeHostileFile(const QString& path, HostileFile kind, const QString& outside);
// What the programs say when they refuse the kind ("it is a pipe, not a file");
// empty for the two that are files: 1 GiB is refused only over a reader's cap
// (hostileSizeRefusal), an empty file is read.
QString hostileFileRefusal(HostileFile kind);
QString hostileSizeRefusal(qint64 maxBytes);

// What is at path as lstat sees it (kind, mode, size, times, a link's target) with
// the bytes of a small regular file; never follows a link nor opens a FIFO or a
// device. The same before and after a run: the run left it as it was.
QByteArray entryFingerprint(const QString& path);

// One such entry under path for a test's scope, whose links lead to a folder of its
// own (the file outside holds kOutsideSecret). changes() says whether the name, and
// whatever a link of it leads to, is still as it was made; the end takes away what
// is under the name then, never through a link.
class HostileEntry {
public:
    static constexpr char kOutsideSecret[] = "root:the outside file's secret:19000:0:99999:7:::\n";

    HostileEntry(QString path, HostileFile kind);
    ~HostileEntry();
    HostileEntry(const HostileEntry&) = delete;
    HostileEntry& operator=(const HostileEntry&) = delete;

    bool made() const { return m_made; }
    const QString& path() const { return m_path; }
    // Empty when unchanged; otherwise what changed.
    QString changes() const;

private:
    QByteArray outsideFingerprint() const;

    QString m_path;
    QTemporaryDir m_outside;
    bool m_made = false;
    QByteArray m_before;
    QByteArray m_outsideBefore;
};

} // namespace testsupport
