/*
 * Builds failed outcomes and formats a failure as one message line from a subject, a quoted name
 * and its reason.
 */
#include "platform/outcome.h"

namespace platform {

Outcome Outcome::failed(QString reason)
{
    Outcome outcome;
    outcome.m_failed = true;
    outcome.m_reason = std::move(reason);
    return outcome;
}

QString Outcome::text(const QString& what, const QString& name) const
{
    return what + QStringLiteral(" \"") + name + QStringLiteral("\": ") + m_reason;
}

} // namespace platform
