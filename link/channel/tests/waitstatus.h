#pragma once

// A channel status that announces a wait, as the tests see it.

#include <QString>
#include <QStringList>

#include <algorithm>

namespace vorlink::test {

// `text`, then the seconds still left when the status was shown, which a busy
// machine makes fewer than the wait's `seconds`; more than `shorter`, the
// shorter wait it must not be taken for.
inline bool announcesWait(const QString& status, const QString& text, int seconds, int shorter = 0)
{
    const QString head = text + QStringLiteral(" ОЖИДАНИЕ ");
    const QString tail = QStringLiteral(" сек");
    if (!status.startsWith(head) || !status.endsWith(tail))
        return false;
    bool number = false;
    const int left = status.mid(head.size(), status.size() - head.size() - tail.size()).toInt(&number);
    return number && left > shorter && left <= seconds;
}

inline bool anyAnnouncesWait(const QStringList& statuses, const QString& text, int seconds, int shorter = 0)
{
    return std::any_of(statuses.begin(), statuses.end(),
                       [&](const QString& status) { return announcesWait(status, text, seconds, shorter); });
}

} // namespace vorlink::test
