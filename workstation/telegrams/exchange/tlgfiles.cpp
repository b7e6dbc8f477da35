#include "workstation/telegrams/exchange/tlgfiles.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/uiservice.h"
#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/tlgsql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace workstation {

namespace {

constexpr int kDateLength = 4;
constexpr int kNumberStart = 5;
// A distortion without a usable number counts as number 10.
constexpr int kUnnumberedDistortion = 10;
constexpr int kMaxNumberDigits = 9;

std::optional<struct stat> linkStat(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

const QString kErrorCaption = QStringLiteral("Ошибка!");

// Written beside the name under a dot-name of its own (the link program takes names
// without a dot at the start only, so it never sees a half-written file), then
// renamed over the name: only a file there is replaced; a link, a FIFO or a folder
// stays, never written through, and the write fails with the reason.
platform::Outcome replaceEntry(const QString& fileName, const QByteArray& bytes)
{
    const QFileInfo info(fileName);
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    platform::sweepUnheldFiles(info.path(), prefix); // what a killed run left
    QByteArray pattern = QFile::encodeName(info.dir().filePath(prefix + QStringLiteral("XXXXXX")));
    const platform::OwnedFd fd(platform::createHeldFile(pattern));
    if (fd.get() < 0)
        return platform::Outcome::failed(platform::systemErrorText(errno));
    // The held file is owner-only; a queued telegram gets what a new file gets under the umask.
    constexpr mode_t kTlgFileMode = 0644;
    qsizetype done = 0;
    bool ok = ::fchmod(fd.get(), platform::newFileMode(kTlgFileMode)) == 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    if (!ok) {
        const int error = errno;
        ::unlink(pattern.constData());
        return platform::Outcome::failed(platform::systemErrorText(error ? error : ENOSPC));
    }
    if (const platform::Refusal refused = platform::placeHeldFile(fd.get(), QFile::decodeName(pattern), fileName)) {
        ::unlink(pattern.constData());
        return platform::Outcome::failed(refused.russianText());
    }
    return {};
}

} // namespace

TlgFileName SplitTlgFileName(const QString& fileName)
{
    TlgFileName n;
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    n.base = dot < 0 ? fileName : fileName.left(dot);
    n.extension = dot < 0 ? QString() : fileName.mid(dot + 1).toUpper();
    n.date = n.base.left(kDateLength);
    n.number = n.base.mid(kNumberStart);
    return n;
}

bool IsArcName(const QString& fileName)
{
    return fileName.startsWith(kArcPrefix, Qt::CaseInsensitive);
}

std::optional<int> StatusOfOutExtension(const QString& extension)
{
    if (extension == QLatin1String("SND"))
        return tlgstatus::kTransmitting;
    if (extension == QLatin1String("EOS"))
        return tlgstatus::kAwaitingConfirmation;
    if (extension.startsWith(QLatin1Char('B'))) {
        const QString rest = extension.mid(1);
        const int number = IsDigitsOnly(rest) && rest.size() <= kMaxNumberDigits ? rest.toInt() : kUnnumberedDistortion;
        return number + tlgstatus::kDistortionOffset;
    }
    if (IsDigitsOnly(extension) && extension.size() <= kMaxNumberDigits)
        return tlgstatus::kSent;
    return std::nullopt;
}

bool IsRegularFile(const QString& path)
{
    const auto st = linkStat(path);
    return st && S_ISREG(st->st_mode);
}

bool IsRealFolder(const QString& path)
{
    const auto st = linkStat(path);
    return st && S_ISDIR(st->st_mode);
}

bool PathExists(const QString& path)
{
    return linkStat(path).has_value();
}

bool SaveTlgFile(platform::UiService& ui, const QByteArray& text, const QString& fileName)
{
    if (fileName.isEmpty() || text.isEmpty())
        return false;
    QByteArray bytes = text;
    bytes.replace('<', '\r');
    bytes.replace('>', '\n');
    const platform::Outcome written = replaceEntry(fileName, bytes);
    if (!written)
        ui.messageBox(kErrorCaption, written.text(QStringLiteral("Неудачная попытка создания файла телеграммы"), fileName),
                      platform::MsgIcon::Error, platform::MsgOk);
    return written.ok();
}

bool LoadTlgFile(platform::UiService& ui, const QString& fileName, QByteArray& text)
{
    if (fileName.isEmpty())
        return false;
    // Checked on the open file: a FIFO put in its place since the scan never blocks.
    const platform::SmallFileRead read = platform::readSmallFile(fileName, kMaxTlgFileSize);
    if (read.refusal && read.refusal.kind != platform::FileRefusal::SystemError)
        return false;
    if (!read.ok() || read.missing) {
        ui.messageBox(kErrorCaption, QStringLiteral("Неудачная попытка открытия файла телеграммы"), platform::MsgIcon::Error,
                      platform::MsgOk);
        return false;
    }
    text = read.content.bytes();
    return true;
}

QByteArray ReceivedTextToCp1251(const QByteArray& bytes)
{
    if (bytes.size() < 2 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xFE)
        return bytes;
    const QByteArray body = bytes.mid(2);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    return platform::fromUnicode(text, platform::CodePage::Cp1251);
}

platform::Outcome AppendAsLine(const QString& fileName, const QByteArray& text)
{
    // Only the file itself: through a link its target's text would be copied here.
    const platform::SmallFileRead read = platform::readSmallFile(fileName, kMaxAppendedFile);
    if (!read.ok() || read.missing)
        return platform::Outcome::failed(read.missing ? platform::systemErrorText(ENOENT) : read.refusal.russianText());
    const QByteArray& existing = read.content.bytes();
    // As a list of lines: CR, LF and CR LF end a line; each line is written back with CR LF.
    QByteArray out;
    QByteArray line;
    bool pending = false;
    for (int i = 0; i < existing.size(); ++i) {
        const char c = existing[i];
        if (c == '\r' || c == '\n') {
            out += line + "\r\n";
            line.clear();
            pending = false;
            if (c == '\r' && i + 1 < existing.size() && existing[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending)
        out += line + "\r\n";
    out += text + "\r\n";
    // Replaced whole, so that a write that fails leaves the earlier lines as they were.
    const auto st = linkStat(fileName);
    return platform::replaceFile(fileName, out, st && S_ISREG(st->st_mode) ? st->st_mode & 07777 : 0666);
}

} // namespace workstation
