/*
 * Files editor telegrams into the outgoing folder under names of the form day + "q" + three
 * digits. UnicodeFileBytes builds the Unicode form of a telegram's lines. WriteQueuedFile first
 * writes the content into a freshly created hidden file and gives it the mode a new file gets
 * under the umask. It then renames the file, without replacing anything, to the first free number
 * from editNumber upward. It moves the caller's counter only on success.
 */
#include "link/shell/editor/queuedfile.h"

#include "link/channel/linetext.h"
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace vorlink {
namespace {

// A dot-name no scan takes, made new for each telegram: a link or FIFO someone
// left under a fixed name would be written through.
QByteArray hiddenPattern(const QString& outgoingFolder, const QString& day, int number)
{
    // For example, folder "out/", day "0408" and number 0 give "out/.0408q000.newXXXXXX". Removing
    // the last six characters leaves the prefix used when sweeping.
    return QFile::encodeName(outgoingFolder + u'.' + day + u'q' + QStringLiteral("%1").arg(number, 3, 10, QChar(u'0'))
                             + QStringLiteral(".newXXXXXX"));
}

// Loops over partial writes and retries after EINTR. Any error, or a write that returns zero,
// gives false.
bool writeAll(int fd, const QByteArray& content)
{
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString QueuedFileName(const QString& outgoingFolder, const QString& day, int number)
{
    // For example, ("out/", "0408", 7) gives "out/0408q007". A number above 999 would get four
    // digits, which the scan does not take.
    return outgoingFolder + day + u'q' + QStringLiteral("%1").arg(number, 3, 10, QChar(u'0'));
}

QByteArray UnicodeFileBytes(const QStringList& lines)
{
    // Each UTF-16 code unit is written low byte first. For example, "П" (U+041F) becomes 1F 04,
    // and the CR LF after each line becomes 0D 00 0A 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : lines) {
        const QString withEnd = line + kCrLf;
        for (const QChar c : withEnd) {
            bytes += char(c.unicode() & 0xFF);
            bytes += char(c.unicode() >> 8);
        }
    }
    return bytes;
}

QueuedFileResult WriteQueuedFile(const QString& outgoingFolder, const QString& day, int& editNumber, const QByteArray& content)
{
    QueuedFileResult result;
    result.path = QueuedFileName(outgoingFolder, day, editNumber);
    // The number is refused before any file is created, and path still names that number.
    if (editNumber > kMaxEditNumber) {
        result.status = QueuedFileStatus::NumbersUsedUp;
        return result;
    }
    QByteArray pattern = hiddenPattern(outgoingFolder, day, editNumber);
    // What a killed run left under such a name goes first.
    platform::sweepUnheldFiles(outgoingFolder, QFileInfo(QFile::decodeName(pattern.chopped(6))).fileName());
    const platform::OwnedFd fd(platform::createHeldFile(pattern));
    const QString hidden = QFile::decodeName(pattern);
    // The held file is owner-only; a queued file gets what a new file gets under the umask.
    constexpr mode_t kQueuedFileMode = 0644;
    // The checks run in order, so fchmod and writeAll run only on a descriptor that was created.
    const bool written
        = fd.get() >= 0 && ::fchmod(fd.get(), platform::newFileMode(kQueuedFileMode)) == 0 && writeAll(fd.get(), content);
    // The status stays WriteFailed. The hidden file is removed only if it was created.
    if (!written) {
        if (fd.get() >= 0)
            QFile::remove(hidden);
        return result;
    }
    // A taken name moves the attempt up one number. Any other rename failure ends with
    // WriteFailed, and path keeps the first number tried.
    for (int number = editNumber; number <= kMaxEditNumber; ++number) {
        const QString target = QueuedFileName(outgoingFolder, day, number);
        const platform::RenameOutcome renamed = platform::placeHeldFileNoReplace(fd.get(), hidden, target);
        if (renamed) {
            result.status = QueuedFileStatus::Written;
            result.path = target;
            editNumber = number + 1;
            return result;
        }
        if (!renamed.targetExists()) {
            QFile::remove(hidden);
            return result;
        }
    }
    // Every number from editNumber to 999 was taken, so editNumber is left unchanged.
    QFile::remove(hidden);
    result.status = QueuedFileStatus::NumbersUsedUp;
    return result;
}

} // namespace vorlink
