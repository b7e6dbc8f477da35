#include "link/shell/editor/queuedfile.h"

#include "link/channel/linetext.h"
#include "platform/files.h"

#include <QFile>

#include <cerrno>

namespace vorlink {
namespace {

QString hiddenName(const QString& outgoingFolder, const QString& day, int number)
{
    return outgoingFolder + u'.' + day + u'q' + QStringLiteral("%1").arg(number, 3, 10, QChar(u'0')) + QStringLiteral(".new");
}

} // namespace

QString QueuedFileName(const QString& outgoingFolder, const QString& day, int number)
{
    return outgoingFolder + day + u'q' + QStringLiteral("%1").arg(number, 3, 10, QChar(u'0'));
}

QByteArray UnicodeFileBytes(const QStringList& lines)
{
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
    if (editNumber > kMaxEditNumber) {
        result.status = QueuedFileStatus::NumbersUsedUp;
        return result;
    }
    const QString hidden = hiddenName(outgoingFolder, day, editNumber);
    QFile file(hidden);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size() && file.flush();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        // By name: a QFile whose close failed (a full disk) refuses to remove itself.
        QFile::remove(hidden);
        return result;
    }
    for (int number = editNumber; number <= kMaxEditNumber; ++number) {
        const QString target = QueuedFileName(outgoingFolder, day, number);
        const platform::RenameOutcome renamed = platform::renameNoReplace(hidden, target);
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
    QFile::remove(hidden);
    result.status = QueuedFileStatus::NumbersUsedUp;
    return result;
}

} // namespace vorlink
