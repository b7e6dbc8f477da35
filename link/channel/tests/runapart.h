#pragma once

// Steps run in a process of their own: killed at a crash point, or held to a time,
// and what they saw brought back to the test's process.

#include "platform/crashpoint.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace linetest {

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The signal that ended step run in a process of its own (killed at the crash point,
// or by an alarm after seconds), 0 where it ended well, 1000 + the code it exited with.
inline int runApart(const char* crashAt, int seconds, const std::function<void()>& step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (crashAt)
            ::setenv(platform::kCrashAtVariable, crashAt, 1);
        ::alarm(unsigned(seconds));
        step();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status) == 0 ? 0 : 1000 + WEXITSTATUS(status);
}

// Whether step, run apart, was killed (SIGKILL) at the crash point.
inline bool killedAt(const char* point, const std::function<void()>& step)
{
    // Far past any step's time: only a hung step meets it.
    constexpr int kHungSeconds = 120;
    return runApart(point, kHungSeconds, step) == SIGKILL;
}

// What run found in a process of its own (a mount namespace it enters stays
// there), one "key=value" each, brought back through the file at `report`.
inline QMap<QString, QString> seenApart(const QString& report, const std::function<QMap<QString, QString>()>& run)
{
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return {};
    }
    if (child == 0) {
        QStringList lines;
        const QMap<QString, QString> seen = run();
        for (auto it = seen.begin(); it != seen.end(); ++it)
            lines << it.key() + u'=' + QString(it.value()).replace(u'\n', QStringLiteral("\\n"));
        ::_exit(writeBytes(report, lines.join(u'\n').toUtf8()) ? 0 : 3);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the run apart ended with status " << status;
        return {};
    }
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no report from the run apart";
        return {};
    }
    QMap<QString, QString> seen;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        seen[line.section(u'=', 0, 0)] = line.section(u'=', 1);
    return seen;
}

} // namespace linetest
