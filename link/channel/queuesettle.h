#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

#include <sys/stat.h>

namespace vorlink {

// What a look at a queued file shows of its content's changes: the file itself
// (device and inode), its size, its modification time and its change time (which
// no writer can set back, as touch -d does the other) to the nanosecond.
struct QueuedFileLook {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    static QueuedFileLook of(const struct stat& info);
    bool operator==(const QueuedFileLook& other) const = default;
    // The same file with the same content, its change time aside (a rename sets it).
    bool sameContentAs(const QueuedFileLook& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
    }
    // Another identity, the same size and time: a rename on a folder without
    // RENAME_NOREPLACE (a link and an unlink) or on one that numbers files by path
    // gives the file a new inode number; only its bytes can tell whether it changed.
    bool onlyIdentityDiffersFrom(const QueuedFileLook& other) const
    {
        return (device != other.device || inode != other.inode) && size == other.size && modifiedNs == other.modifiedNs;
    }
};

// A queued file is taken only once it has stopped changing, as mail queues take
// what is dropped into them: a shell redirect or a slow copy writes the file in
// place under its final name, and a telegram taken then goes out cut (or, empty,
// is set aside) while the rest lands in the file filed as sent. The file must show
// the same look for the settle interval, measured on the monotonic clock from the
// scan that first saw it so (a look that changed since the last scan, whatever
// time the file carries), less the age its own modification time gives it at the
// first look. That age is wall time against the file's time: it counts only up to
// the wall clock's last step seen during the run (a clock stepped forward in a
// writer's pause would make a file just written look old). A writer that pauses
// for longer than the interval is beyond any such rule; the interval is well
// beyond the pauses of a person typing into a redirect or a copy over a slow share.
class QueueSettle {
public:
    static constexpr int kSettleSeconds = 30;

    // Whether the file of this name, looked at now (wall time now, monotonic
    // milliseconds monotonicMs), has settled. Remembers the look for the scans to come.
    bool settled(const QString& name, const QueuedFileLook& look, const QDateTime& now, qint64 monotonicMs);
    // Forgets the files not looked at since the last call (taken, removed,
    // renamed), and gives the seconds until the first file looked at then could
    // settle, -1 when none waits.
    int endScan(qint64 monotonicMs);
    // The look the file of this name was last seen with.
    std::optional<QueuedFileLook> lookOf(const QString& name) const;
    // Forgets the file taken from the queue: a file given its name later is a new one.
    void forget(const QString& name) { m_seen.remove(name); }

private:
    struct Seen {
        QueuedFileLook look;
        qint64 sinceMs = 0; // unchanged since, on the monotonic clock
        bool lookedAt = false;
    };
    // Notes a step of the wall clock against the monotonic one since the last look.
    void noteClockStep(const QDateTime& now, qint64 monotonicMs);
    QHash<QString, Seen> m_seen;
    std::optional<qint64> m_wallAheadMs; // wall less monotonic at the last look
    std::optional<qint64> m_lastStepMs;  // monotonic time of the last step seen
};

} // namespace vorlink
