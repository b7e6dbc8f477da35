#include "link/channel/queuelocks.h"

#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

using namespace vorlink;

namespace {

QString accountName()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

// One copy per queue folder: a second holder of the same folder, however named, is
// refused with the reason; one holder that names a folder twice, or again after a
// change of its options, keeps its one lock; what is no lock file is refused.
TEST(QueueLocks, OneHolderPerQueueFolder)
{
    testsupport::TempFolder dir;
    const QString inp = dir.filePath(QStringLiteral("inp"));
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString other = dir.filePath(QStringLiteral("other"));
    const QString via = dir.filePath(QStringLiteral("via"));
    for (const QString& folder : {inp, out, other})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(inp, via));

    QueueLocks first;
    EXPECT_EQ(first.hold({inp, inp}), QString());
    EXPECT_EQ(first.hold({inp + u'/', out}), QString());
    QueueLocks second;
    EXPECT_EQ(second.hold({other, via + u'/'}),
              QStringLiteral("ПАПКА ") + via + QStringLiteral("/ ЗАНЯТА ДРУГОЙ ЗАПУЩЕННОЙ КОПИЕЙ ПРОГРАММЫ (пользователь ")
                  + accountName() + QStringLiteral(", процесс ") + QString::number(::getpid()) + u')');
    // Options that no longer name the folder give it up.
    EXPECT_EQ(first.hold({out}), QString());
    EXPECT_EQ(second.hold({other, via}), QString());

    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("fifo"))));
    const testsupport::HostileEntry fifo(dir.filePath(QStringLiteral("fifo/.vorlink.lock")), testsupport::HostileFile::Fifo);
    ASSERT_TRUE(fifo.made());
    QueueLocks third;
    EXPECT_EQ(third.hold({dir.filePath(QStringLiteral("fifo"))}),
              QStringLiteral("НЕ УДАЛОСЬ ВЗЯТЬ БЛОКИРОВКУ ") + dir.filePath(QStringLiteral("fifo/.vorlink.lock"))
                  + QStringLiteral(" (это канал (FIFO), а не файл)"));
    EXPECT_EQ(fifo.changes(), QString());

    // Another user's lock file in a shared queue folder (made so as root only), left
    // by a copy that ended: no copy runs, so the queue is this copy's.
    if (::geteuid() == 0) {
        const QString shared = dir.filePath(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_TRUE(testsupport::writeFile(shared + QStringLiteral("/.vorlink.lock"), ""));
        ASSERT_EQ(::chown(QFile::encodeName(shared + QStringLiteral("/.vorlink.lock")).constData(), 65534, 65534), 0);
        QueueLocks fourth;
        EXPECT_EQ(fourth.hold({shared}), QString());
    }
}

} // namespace
