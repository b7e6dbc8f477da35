#pragma once

#include <QString>

namespace platform {

// What a write, save, commit, send or execute came to: done, or not done and why
// ("No space left on device"). Marked so that a caller cannot drop it: a failure
// that nobody reads is data lost without a word.
class [[nodiscard]] Outcome {
public:
    // Done.
    Outcome() = default;
    // Not done; an empty reason still counts as a failure.
    static Outcome failed(QString reason);

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // Empty when done.
    const QString& reason() const { return m_reason; }
    // "<what> "<name>": <reason>", the line a message shows for this failure.
    QString text(const QString& what, const QString& name) const;

private:
    bool m_failed = false;
    QString m_reason;
};

} // namespace platform
