// The program's markers and partial files on a file system that keeps no user
// extended attributes (ramfs, in a mount namespace of the test's own).
#include "link/channel/telegramfiles.h"
#include "link/channel/tests/linefixture.h"
#include "link/channel/tests/runapart.h"
#include "platform/crashpoint.h"
#include "platform/files.h"

#include <QDirIterator>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <tuple>

using linetest::killedAt;
using linetest::LineTest;
using linetest::writeBytes;

namespace {

const QString kQueuePattern = QStringLiteral("????q???.");

class NoAttributesTest : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        m_status.ChannelState = 1;
    }
    // What the run on ramfs found, one "key=value" a line.
    QMap<QString, QString> runOnRamfs();
    QMap<QString, QString> m_seen;
    void note(const QString& key, const QString& value) { m_seen[key] = value; }
    void note(const QString& key, bool value) { m_seen[key] = value ? QStringLiteral("yes") : QStringLiteral("no"); }
};

const QStringList kUsersFiles = {QStringLiteral(".1213q002.001"), QStringLiteral(".1213q003.line001"),
                                 QStringLiteral(".1213q004.SSS"), QStringLiteral(".vorlink.ini.Ab12Cd")};

QMap<QString, QString> NoAttributesTest::runOnRamfs()
{
    const QString out = path(QStringLiteral("out/"));
    const QByteArray outBytes = QFile::encodeName(out);
    if (!testsupport::enterOwnMountNamespace() || ::mount("ramfs", outBytes.constData(), "ramfs", 0, nullptr) != 0)
        return {{QStringLiteral("mounted"), QStringLiteral("no")}};
    note(QStringLiteral("mounted"), true);
    m_line->MakeWorkDayFolders(m_status.workingDay);
    writeFile(QStringLiteral("out/probe"), "");
    note(QStringLiteral("attributes"),
         ::setxattr((outBytes + "probe").constData(), "user.probe", "1", 1, 0) == 0 || errno != ENOTSUP);
    QFile::remove(out + QStringLiteral("probe"));
    for (const QString& name : kUsersFiles)
        writeFile(QStringLiteral("out/") + name, "the user's " + name.toUtf8());
    leavePartial(QStringLiteral("out/.1213q009.newXXXXXX"), "what a killed write left");
    writeFile(QStringLiteral("out/1213q001"), "FIRST");

    // A start: the user's files neither move the counters nor pass for a telegram on the line.
    m_line->RecoverInterruptedWork(true);
    note(QStringLiteral("corrected at start"), journalHas(QStringLiteral("Корректировка счетчиков")));
    note(QStringLiteral("taken up at start"), m_status.SendingFile);
    const platform::SweepOutcome swept = platform::sweepUnheldFiles(out);
    note(QStringLiteral("swept"), QString::number(swept.removed));
    note(QStringLiteral("named by the sweep"), swept.unproven.join(u' '));

    // Killed once the telegram carries its on-line marker: the next start takes it up.
    note(QStringLiteral("killed when marked"),
         killedAt("telegram-marked", [this] { std::ignore = m_line->ScanOutgoingFolder(kQueuePattern); }));
    m_line->RecoverInterruptedWork(true);
    note(QStringLiteral("taken up after the kill"), m_status.SendingFile);
    note(QStringLiteral("unsure"), m_status.SendingUnsure);

    // Killed between the record and the rename: still queued as it was.
    writeFile(QStringLiteral("out/1213q007"), "SEVENTH");
    note(QStringLiteral("killed when recorded"), killedAt("mark-recorded", [&] {
             std::ignore = platform::renameToMarker(out + QStringLiteral("1213q007"), out + QStringLiteral(".1213q007.line001"));
         }));
    note(QStringLiteral("still queued"), fileBytes(QStringLiteral("out/1213q007")) == "SEVENTH");

    // The program's own sent marker beside them moves into its day folder.
    writeMarker(QStringLiteral("out/.1213q006.001"), "SIXTH");
    std::ignore = m_line->ScanOutgoingFolder(kQueuePattern);
    note(QStringLiteral("day folder"), QDir(path(QStringLiteral("out/1213"))).entryList(QDir::Files | QDir::Hidden).join(u' '));
    bool usersKept = true;
    for (const QString& name : kUsersFiles)
        usersKept = usersKept && fileBytes(QStringLiteral("out/") + name) == "the user's " + name.toUtf8();
    note(QStringLiteral("user's files kept"), usersKept);
    note(QStringLiteral("user's files in the journal"),
         std::any_of(kUsersFiles.begin(), kUsersFiles.end(), [this](const QString& name) { return journalHas(name); }));
    return m_seen;
}

// On ramfs a user's dot-files of a marker's or a partial's shape never move the
// counters, never pass for a telegram on the line, never move nor leave the
// journal's silence; the program's own markers and partials there are told by
// the folder's record, a kill -9 at each step included.
TEST_F(NoAttributesTest, AUsersDotFilesNeverPassForTheProgramsOwnWithoutAttributes)
{
    const QMap<QString, QString> seen = linetest::seenApart(path(QStringLiteral("report")), [this] { return runOnRamfs(); });
    ASSERT_EQ(seen.value(QStringLiteral("mounted")), QStringLiteral("yes"));
    const QMap<QString, QString> expected = {
        {QStringLiteral("mounted"), QStringLiteral("yes")},
        {QStringLiteral("attributes"), QStringLiteral("no")},
        {QStringLiteral("corrected at start"), QStringLiteral("no")},
        {QStringLiteral("taken up at start"), QString()},
        {QStringLiteral("swept"), QStringLiteral("1")},
        {QStringLiteral("named by the sweep"), QStringLiteral(".vorlink.ini.Ab12Cd")},
        {QStringLiteral("killed when marked"), QStringLiteral("yes")},
        {QStringLiteral("taken up after the kill"), QStringLiteral("1213q001")},
        {QStringLiteral("unsure"), QStringLiteral("yes")},
        {QStringLiteral("killed when recorded"), QStringLiteral("yes")},
        {QStringLiteral("still queued"), QStringLiteral("yes")},
        {QStringLiteral("day folder"), QStringLiteral("1213q006.001")},
        {QStringLiteral("user's files kept"), QStringLiteral("yes")},
        {QStringLiteral("user's files in the journal"), QStringLiteral("no")},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(seen.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
}

// What a remount of folder does to its files (FAT, a FUSE folder, tmpfs kept
// elsewhere): the same names, bytes and times, new device and inode numbers.
bool remount(const QString& folder)
{
    struct Kept {
        QString relative;
        bool isFolder = false;
        QByteArray bytes;
        QDateTime modified;
    };
    QList<Kept> kept;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        QFile file(entry.filePath());
        if (!entry.isDir() && !file.open(QIODevice::ReadOnly))
            return false;
        kept << Kept{QDir(folder).relativeFilePath(entry.filePath()), entry.isDir(),
                     entry.isDir() ? QByteArray() : file.readAll(), entry.lastModified()};
    }
    const QByteArray mounted = QFile::encodeName(folder);
    if (::umount2(mounted.constData(), MNT_DETACH) != 0 || ::mount("ramfs", mounted.constData(), "ramfs", 0, nullptr) != 0)
        return false;
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.relative.size() < b.relative.size(); });
    for (const Kept& entry : kept) {
        const QString path = folder + u'/' + entry.relative;
        if (entry.isFolder) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(entry.bytes) != entry.bytes.size()
            || !file.setFileTime(entry.modified, QFileDevice::FileModificationTime))
            return false;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

// Killed at each step of taking a telegram, the queue folder remounted before the
// start (every inode number new): the start still knows its own copy by what its
// record holds of the bytes, and the telegram reaches the centre once and is filed
// once, with nothing left in the queue nor set aside.
TEST_F(NoAttributesTest, ATelegramGoesOnceAndIsFiledOnceAfterAKillAndARemount)
{
    const QByteArray text = "MOSKVA PETROVU=\r\n";
    const struct {
        const char* point;
        bool left; // its bytes went on the line before the kill, and the centre counted them
    } cases[] = {
        {"telegram-copied", false},
        {"queued-file-set-aside", false},
        {"telegram-marked", false},
        {"telegram-left", true},
    };
    const QMap<QString, QString> seen = linetest::seenApart(path(QStringLiteral("report")), [&] {
        QMap<QString, QString> lines;
        const QString out = path(QStringLiteral("out"));
        if (!testsupport::enterOwnMountNamespace()
            || ::mount("ramfs", QFile::encodeName(out).constData(), "ramfs", 0, nullptr) != 0)
            return QMap<QString, QString>{{QStringLiteral("mounted"), QStringLiteral("no")}};
        lines[QStringLiteral("mounted")] = QStringLiteral("yes");
        for (const auto& c : cases) {
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            if (!remount(out))
                return QMap<QString, QString>{{QStringLiteral("remounted"), QStringLiteral("no")}};
            m_line = std::make_unique<vorlink::LineProtocol>(m_config, m_status, m_journal, m_settings, m_window, m_services,
                                                             m_host);
            startSendingAfresh();
            writeFile(QStringLiteral("out/1213q001"), text);
            const bool killed = killedAt(c.point, [this] {
                std::ignore = m_line->ScanOutgoingFolder(kQueuePattern);
                m_channel->buffer.clear();
                m_line->OnLineSent(m_channel->sent);
            });
            if (!remount(out))
                return QMap<QString, QString>{{QStringLiteral("remounted"), QStringLiteral("no")}};
            const qsizetype journalBefore = journalText().size();
            m_line = std::make_unique<vorlink::LineProtocol>(m_config, m_status, m_journal, m_settings, m_window, m_services,
                                                             m_host);
            m_status.SendingFile.clear();
            m_line->RecoverInterruptedWork(true);
            // The centre's counters on connect; then whatever is queued goes, and is counted.
            m_line->OnLineReceive(message(c.left ? QStringLiteral("ВАШ 001 НАШ 000 ПОСЛЕДНИЕ СВЯЗЬ РБ")
                                                 : QStringLiteral("ВАШ 000 НАШ 000 ПОСЛЕДНИЕ СВЯЗЬ РБ")));
            // One queued again waits its settle interval as any other.
            std::ignore = m_line->ScanOutgoingFolder(kQueuePattern);
            m_clock.advance(31 * 1000);
            if (std::ignore = m_line->ScanOutgoingFolder(kQueuePattern); !m_status.SendingFile.isEmpty()) {
                m_channel->buffer.clear();
                m_line->OnLineSent(m_channel->sent);
                m_line->OnLineReceive(message(QStringLiteral("ВАШ 001 НАШ 000 ПОСЛЕДНИЕ СВЯЗЬ РБ")));
            }
            QStringList left;
            QDirIterator files(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString name = QDir(out).relativeFilePath(files.next());
                if (!name.startsWith(QStringLiteral(".winzelk.marks")) && !name.startsWith(QStringLiteral(".vorlink.lock")))
                    left << name;
            }
            left.sort();
            const int sends = int(m_channel->sent.count(text)) + (c.left ? 1 : 0);
            lines[QString::fromLatin1(c.point)]
                = QStringLiteral("killed %1, sent %2, filed %3, left %4, errors %5")
                      .arg(killed ? QStringLiteral("y") : QStringLiteral("n"))
                      .arg(sends)
                      .arg(fileBytes(QStringLiteral("out/1213/1213q001.001")) == text ? QStringLiteral("whole")
                                                                                      : QStringLiteral("no"))
                      .arg(left.join(u' '))
                      .arg(journalText().mid(journalBefore).contains(linetest::cp866(QStringLiteral("ОШИБКА")))
                               ? QStringLiteral("y")
                               : QStringLiteral("n"));
        }
        return lines;
    });
    QMap<QString, QString> expected = {{QStringLiteral("mounted"), QStringLiteral("yes")}};
    for (const auto& c : cases)
        expected[QString::fromLatin1(c.point)]
            = QStringLiteral("killed y, sent 1, filed whole, left 1213/1213q001.001, errors n");
    EXPECT_EQ(seen.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(seen.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
}

} // namespace
