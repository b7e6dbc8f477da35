#pragma once

#include "testsupport/files.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// A process of another account on this machine, as an attacker has one: a child
// forked from the test that has dropped to nobody's user and group before it runs
// `work`. Only root can switch; where the test cannot, whyNot() says so and the test
// skips visibly (never passes). The child does its work with plain system calls:
// `work` must not touch the test's objects, its threads' locks or its framework.
class OtherAccountProcess {
public:
    // `work`'s return is the child's exit code.
    explicit OtherAccountProcess(const std::function<int()>& work);
    ~OtherAccountProcess(); // kills the child if it still runs, and reaps it
    OtherAccountProcess(const OtherAccountProcess&) = delete;
    OtherAccountProcess& operator=(const OtherAccountProcess&) = delete;

    // Runs under the other account: false with whyNot() when it could not start or switch.
    bool started() const { return m_whyNot.empty(); }
    const std::string& whyNot() const { return m_whyNot; }
    uid_t uid() const { return m_uid; }
    pid_t pid() const { return m_pid; }
    // The child's exit code once it has ended, within the wait; nothing when it has
    // not (it is then killed) or died of a signal.
    std::optional<int> waitExit(int waitMs);

private:
    pid_t m_pid = -1;
    uid_t m_uid = 0;
    std::string m_whyNot;
};

// A folder every account may add files to, as a shared one on an office computer
// is: sticky and open to all (01777), inside a temporary folder others may pass
// through but not list.
class SharedFolder {
public:
    SharedFolder();
    bool isValid() const { return m_made; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }

private:
    TempFolder m_temp;
    QString m_path;
    bool m_made = false;
};

// Has another account (nobody) make the file path, with content and mode, as a
// hostile account plants one in a shared folder: empty when done, else why not
// (the test then skips, visibly).
std::string plantAsOtherAccount(const QString& path, const QByteArray& content, mode_t mode);

// The process's umask, set for the object's life.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

// The permission bits of what is under path, not following a link; -1 when nothing is.
int fileMode(const QString& path);

} // namespace testsupport
