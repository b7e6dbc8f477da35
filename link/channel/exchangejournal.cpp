#include "link/channel/exchangejournal.h"

#include "link/channel/linetext.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/journaltext.h"
#include "platform/replacingfile.h"
#include "platform/uiservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlink {
namespace {

QByteArray toOem(const QString& text)
{
    return AnsiToOem(platform::fromUnicode(text, platform::CodePage::Cp1251));
}

bool isLineTextKind(char c)
{
    return c == kJournalReceived || c == kJournalSent || c == kJournalSilverLineText || c == kJournalFuchsiaLineText;
}

// Bytes that take room when the line is printed: not the kind bytes, not the
// markers of the telegraph text.
bool countsForWrap(char c)
{
    return static_cast<unsigned char>(c) >= 0x20 && !IsShiftMarker(c);
}

// The line breaks and the answer-back call of the telegraph line.
constexpr char kLineTextControls[] = {'\r', '\n', kEnq};

QString withTrailingSeparator(QString path)
{
    if (!path.endsWith(u'/'))
        path.append(u'/');
    return path;
}

} // namespace

TProtocol::TProtocol()
{
    const QString current = withTrailingSeparator(QDir::currentPath());
    // Only the start-up of the latest run is kept there; what is no file stays,
    // and the first save names why it cannot be written.
    (void)platform::removeRegularFile(current + kStartupFile);
    m_folder = current;
    m_fileName = kStartupFile;
}

TProtocol::~TProtocol()
{
    if (!m_fileName.isEmpty())
        Save(FilePath());
}

void TProtocol::SetTimeStamp(const QDateTime& officeTime)
{
    m_timeStamp = officeTime.toString(QStringLiteral("hh:mm:ss"));
}

void TProtocol::SetErrorWindow(std::function<void(const QString&)> addMessage)
{
    m_errorWindow = std::move(addMessage);
}

void TProtocol::SetView(JournalView* view)
{
    m_view = view;
}

void TProtocol::RepaintView()
{
    if (m_view)
        m_view->Refresh();
}

void TProtocol::AddText(const QString& text, int kind)
{
    // Escaped before it takes the journal's code page: a name holding a character
    // 866 has no place for shows that character's escape.
    addEscaped(platform::JournalBytes(QStringView(text).left(kMaxWindowText), platform::CodePage::Cp866), kind);
}

void TProtocol::AppendSegment(QByteArray& line, QByteArrayView text, int kind)
{
    // Consecutive text of one direction shares its kind byte.
    qsizetype i = line.size() - 1;
    while (i >= 0 && !isLineTextKind(line[i]))
        --i;
    if (i < 0 || line[i] != static_cast<char>(kind))
        line.append(static_cast<char>(kind));
    line.append(text.data(), text.size());
}

void TProtocol::AddEntry(const platform::JournalBytes& text, int kind)
{
    QByteArray line;
    QByteArray body = toOem(m_timeStamp);
    body.append(' ');
    body.append(text.bytes());
    AppendSegment(line, body, kind);
    if (m_currentLines.isEmpty() || !m_currentLines.last().isEmpty())
        m_currentLines.append(line);
    else
        m_currentLines.last() = line;
    m_currentLines.append(QByteArray());
    forgetRunningLine();
}

void TProtocol::forgetRunningLine()
{
    m_runningKind = -1;
    m_runningCount = -1;
}

void TProtocol::appendToRunningLine(const QByteArray& text, int kind)
{
    // In place and without looking back over the line: a centre streaming text
    // without a line feed makes one very long running line.
    QByteArray& line = m_currentLines.last();
    if (m_runningKind < 0) {
        qsizetype i = line.size() - 1;
        while (i >= 0 && !isLineTextKind(line[i]))
            --i;
        m_runningKind = i < 0 ? 0 : line[i];
    }
    if (m_runningKind != kind)
        line.append(static_cast<char>(kind));
    line.append(text);
    m_runningKind = kind;
}

bool TProtocol::wrapRunningLine(qsizetype from, int kind)
{
    // The printable characters before from are counted already.
    if (m_runningCount < 0) {
        m_runningCount = 0;
        from = 0;
    }
    bool added = false;
    for (qsizetype i = from; i < m_currentLines.last().size(); ++i) {
        const QByteArray& line = m_currentLines.last();
        if (!countsForWrap(line[i]) || ++m_runningCount < m_wrapWidth)
            continue;
        QByteArray rest = line.mid(i + 1);
        // Cutting text the file already holds (the width changed) needs a whole write.
        if (m_currentLines.size() == m_savedLines && i + 1 < m_savedLastLength)
            m_rewrite = true;
        m_currentLines.last().truncate(i + 1);
        if (!rest.isEmpty() && countsForWrap(rest[0]))
            rest.prepend(static_cast<char>(kind));
        m_currentLines.append(rest);
        forgetRunningLine();
        m_runningCount = 0;
        added = true;
        i = -1;
    }
    return added;
}

bool TProtocol::AddLineText(const platform::JournalBytes& text, int kind)
{
    bool added = false;
    if (text.size() > 0 && m_currentLines.isEmpty()) {
        m_currentLines.append(QByteArray());
        forgetRunningLine();
        added = true;
    }
    QByteArray rest = text.bytes();
    rest.replace('\r', kCrStandIn);
    qsizetype at = 0;
    while (at < rest.size()) {
        const qsizetype lf = rest.indexOf('\n', at);
        const qsizetype end = lf >= 0 ? lf : rest.size();
        QByteArray piece = rest.mid(at, end - at);
        if (lf >= 0)
            piece.append(kLfStandIn);
        at = lf >= 0 ? lf + 1 : rest.size();
        const qsizetype from = m_currentLines.last().size();
        appendToRunningLine(piece, kind);
        if (m_wrapWidth != 0)
            added = wrapRunningLine(from, kind) || added;
        if (lf >= 0) {
            m_currentLines.append(QByteArray());
            forgetRunningLine();
            added = true;
        }
    }
    return added;
}

void TProtocol::AddOem(QByteArrayView text, int kind)
{
    // What the centre, a file name or an exception brings along never ends a line
    // nor starts a segment of its own. Line text keeps the line breaks of the
    // telegraph line (the stand-ins below) and its call for the answer-back; an
    // entry is one line whatever it quotes.
    const bool lineText = kind != kJournalInfo && kind != kJournalError && kind != kJournalFatal;
    addEscaped(lineText ? platform::JournalBytes(text, QByteArrayView(kLineTextControls, sizeof kLineTextControls))
                        : platform::JournalBytes(text),
               kind);
}

void TProtocol::addEscaped(const platform::JournalBytes& escaped, int kind)
{
    // Every journal line is written here, from text AddText or AddOem escaped.
    bool added = true;
    if (kind == kJournalInfo || kind == kJournalError)
        AddEntry(escaped, kind);
    else
        added = AddLineText(escaped, kind);
    Save(FilePath());
    m_changed = true;
    if (m_view) {
        if (added)
            m_view->LinesAdded();
        else
            m_view->RepaintLastLine();
    }
}

QByteArray TProtocol::JoinLines(const QList<QByteArray>& lines)
{
    QByteArray content;
    for (const QByteArray& line : lines) {
        content.append(line);
        content.append("\r\n");
    }
    return content;
}

QList<QByteArray> TProtocol::SplitLines(QByteArrayView content)
{
    // CR, LF or CR LF end a line; a zero byte ends the text.
    QList<QByteArray> lines;
    qsizetype i = 0;
    const qsizetype end = content.indexOf('\0') >= 0 ? content.indexOf('\0') : content.size();
    while (i < end) {
        const qsizetype start = i;
        while (i < end && content[i] != '\r' && content[i] != '\n')
            ++i;
        lines.append(content.sliced(start, i - start).toByteArray());
        if (i < end && content[i] == '\r')
            ++i;
        if (i < end && content[i] == '\n')
            ++i;
    }
    return lines;
}

void TProtocol::Save(const QString& path)
{
    if (m_folder.isEmpty())
        return;
    bool written = true;
    if (!m_currentLines.isEmpty())
        written = writeDayFile(path);
    if (written) {
        if (m_writeErrorCount != 0) {
            m_writeErrorCount = 0;
            AddText(QStringLiteral("Запись файла протокола восстановлена"), kJournalInfo);
        }
        return;
    }
    // One entry per run of failures; the day stays in memory until a save works.
    if (++m_writeErrorCount != 1)
        return;
    const QString message = QStringLiteral("Невозможно записать файл протокола ") + path;
    AddText(message, kJournalError);
    if (m_view && m_errorWindow)
        m_errorWindow(m_timeStamp + u' ' + message);
}

bool TProtocol::writeDayFile(const QString& path)
{
    if (path == m_refusedPath)
        return false;
    if (!m_rewrite && placeOf(path) == m_savedPath && appendToDayFile(m_savedPath))
        return true;
    // Something else put in the day file's place is not replaced either.
    const platform::EntryAtName there = platform::lookAtName(AT_FDCWD, QFile::encodeName(placeOf(path)));
    if (there.refusal)
        return false;
    // Nor is another account's file, which is no record of ours.
    if (const platform::Refusal foreign = there.missing ? platform::Refusal{} : platform::refusalOfOwnership(there.info);
        foreign && !moveToFreshFile(path, foreign))
        return false;
    const QString place = placeOf(path);
    const QByteArray content = JoinLines(m_currentLines);
    m_rewrite = !platform::replaceFile(place, content, 0644).ok();
    if (!m_rewrite)
        markSaved(place, content.size());
    return !m_rewrite;
}

bool TProtocol::moveToFreshFile(const QString& path, const platform::Refusal& refused)
{
    const platform::OwnFileOpened fresh = platform::openOwnFileForWriting(path, 0, 0644);
    if (!fresh.ok() || !fresh.replaced)
        return false;
    m_places.insert(path, fresh.path);
    const QString message = QStringLiteral("Файл протокола ") + path + QStringLiteral(" не используется: ")
        + refused.russianText() + QStringLiteral(". Протокол пишется в файл ") + fresh.path;
    AddText(message, kJournalError);
    if (m_view && m_errorWindow)
        m_errorWindow(m_timeStamp + u' ' + message);
    return true;
}

bool TProtocol::appendToDayFile(const QString& path)
{
    if (m_savedLines > m_currentLines.size())
        return false;
    QByteArray tail;
    qint64 offset = m_savedSize;
    if (m_savedLines > 0) {
        // The running line grew: its new text goes in place of its line end.
        const QByteArray& last = m_currentLines[m_savedLines - 1];
        if (last.size() > m_savedLastLength) {
            tail = last.mid(m_savedLastLength) + "\r\n";
            offset -= 2;
        }
    }
    for (qsizetype i = m_savedLines; i < m_currentLines.size(); ++i) {
        tail += m_currentLines[i];
        tail += "\r\n";
    }
    if (tail.isEmpty())
        return true;
    // Never through a link or into a FIFO put in the day file's place.
    platform::RegularFile file = platform::openRegularFileForWriting(path, 0, 0644);
    if (!file.ok())
        return false;
    const int fd = file.fd.release();
    struct stat info {};
    // A file changed behind our back is written whole.
    bool ok = ::fstat(fd, &info) == 0 && info.st_size == m_savedSize;
    qsizetype written = 0;
    while (ok && written < tail.size()) {
        const ssize_t n = ::pwrite(fd, tail.constData() + written, size_t(tail.size() - written), offset + written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += n;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        // Part of it may be there: the next save writes the file whole.
        m_rewrite = true;
        return false;
    }
    markSaved(path, offset + tail.size());
    return true;
}

void TProtocol::markSaved(const QString& path, qint64 size)
{
    m_savedPath = path;
    m_savedLines = m_currentLines.size();
    m_savedLastLength = m_currentLines.isEmpty() ? 0 : m_currentLines.last().size();
    m_savedSize = size;
    m_rewrite = false;
}

void TProtocol::Load(const QString& path)
{
    m_currentLines.clear();
    forgetRunningLine();
    m_rewrite = true;
    // Only the account's own day file is continued: another's lines are no record of ours.
    const platform::SmallFileRead read = platform::readOwnSmallFile(placeOf(path), kMaxDayFile);
    const platform::FileRefusal refusal = read.refusal.kind;
    const bool foreign = refusal == platform::FileRefusal::OtherOwner || refusal == platform::FileRefusal::OthersMayWrite;
    if (read.ok() && !read.missing) {
        m_currentLines = SplitLines(read.content.bytes());
        // A file in the form the journal writes is continued where it ends.
        if (read.content.bytes() == JoinLines(m_currentLines))
            markSaved(placeOf(path), read.content.bytes().size());
    }
    m_changed = true;
    if (read.refusal && (!foreign || !moveToFreshFile(path, read.refusal))) {
        // The day goes on in memory; what was not read is never written over.
        m_refusedPath = path;
        AddText(QStringLiteral("Файл протокола ") + path + QStringLiteral(" не прочитан: ") + read.refusal.russianText(),
                kJournalError);
    }
    if (m_view) {
        m_view->Refresh();
        m_view->ScrollToEnd();
    }
}

bool TProtocol::SetFolder(const QString& path, platform::UiService& ui)
{
    const QString folder = withTrailingSeparator(platform::resolveBelow(QDir::currentPath(), platform::fromSettingsPath(path)));
    if (!QDir().mkpath(folder)) {
        ui.messageBox(QCoreApplication::applicationName(),
                      QStringLiteral("Ошибка сохранения файла. Не найден и не создан каталог ") + folder,
                      platform::MsgIcon::Error);
        return false;
    }
    if (!m_fileName.isEmpty())
        Save(FilePath());
    if (folder != m_folder) {
        m_folder = folder;
        Load(FilePath());
    }
    return true;
}

void TProtocol::SetFile(const QString& name)
{
    if (!m_fileName.isEmpty())
        Save(FilePath());
    if (name != m_fileName) {
        m_fileName = name;
        Load(FilePath());
    }
    m_shownLines = &m_currentLines;
}

void TProtocol::ShowFile(const QString& name)
{
    if (name == m_fileName) {
        m_shownLines = &m_currentLines;
        if (m_view)
            m_view->ScrollToEnd();
    } else {
        m_otherDayLines.clear();
        const platform::SmallFileRead read = platform::readOwnSmallFile(placeOf(m_folder + name), kMaxDayFile);
        if (!read.missing) {
            if (read.ok()) {
                m_otherDayLines = SplitLines(read.content.bytes());
            } else {
                QByteArray line(1, static_cast<char>(kJournalReceived));
                line.append(toOem(QStringLiteral(" - Ошибка загрузки протокола- ") + read.refusal.russianText()));
                m_otherDayLines.append(line);
            }
        } else {
            QByteArray line;
            AppendSegment(line, toOem(m_timeStamp + QStringLiteral(" - Нет протокола -")), kJournalError);
            m_otherDayLines.append(line);
        }
        m_otherDayLines.append(QByteArray());
        m_shownLines = &m_otherDayLines;
        if (m_view) {
            m_view->LinesAdded();
            m_view->Refresh();
        }
    }
    m_changed = true;
}

} // namespace vorlink
