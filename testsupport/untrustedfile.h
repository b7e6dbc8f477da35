#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <vector>

#include <sys/stat.h>

namespace testsupport {

// What a hostile or unlucky folder may hold under the name of a program's file.
enum class UntrustedKind { LinkToFileOutside, LinkToDevice, Fifo, Device, Folder, Huge, Empty };

struct UntrustedCase {
    UntrustedKind kind;
    const char* name; // for the test's trace
    // What the programs say when they refuse it; empty for the empty file, which is read.
    QString reason;
};
// Every kind. A device node needs root (the suite runs as root, as the demo does);
// without it that row is left out, and said so once on stderr.
std::vector<UntrustedCase> untrustedCases();
// The refusal of the size cap of the file, as readSmallFile words it.
QString largerThanText(qint64 maxBytes);

// Puts a thing of the kind under path: a link to a file outside the folder (whose
// bytes say kOutsideSecret), a link to a zero device, a FIFO, a device node (/dev/null's),
// a folder holding a file, a sparse 1 GiB file or an empty one. unchanged() then says
// whether the name holds exactly that still: the same kind, inode, size and change
// time, a link's target and the bytes it leads to, a folder's entries; so a test
// sees that a program neither wrote nor replaced it, nor what it leads to.
class UntrustedFile {
public:
    static constexpr qint64 kHugeSize = qint64(1) << 30;
    static constexpr char kOutsideSecret[] = "root:the outside file's secret:19000:0:99999:7:::\n";

    UntrustedFile(QString path, UntrustedKind kind);
    // Takes away whatever is under the name now, never through a link.
    ~UntrustedFile();
    UntrustedFile(const UntrustedFile&) = delete;
    UntrustedFile& operator=(const UntrustedFile&) = delete;

    // Empty when it was made; otherwise why not.
    const QString& setupError() const { return m_setupError; }
    const QString& path() const { return m_path; }
    // Empty when unchanged; otherwise what changed.
    QString changes() const;

private:
    QByteArray deviceTarget();

    QString m_path;
    UntrustedKind m_kind;
    QTemporaryDir m_outside;
    QString m_setupError;
    QByteArray m_deviceTarget;
    struct stat m_before {};
    struct stat m_targetBefore {};
};

} // namespace testsupport
