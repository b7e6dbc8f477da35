#pragma once

#include "importplugin/sourcevalue.h"
#include "importplugin/targetfit.h"

#include <QByteArray>
#include <QString>

namespace ilquent {

// The SQL literal of a source value in its target column, appended to the statement
// being built. Texts are escaped as the client library escapes UTF-8 text; a
// CharsetText value is in the character set its introducer names ("_utf8mb4").
class ValueLiterals {
public:
    explicit ValueLiterals(QByteArray textIntroducer = "_utf8mb4");

    // The literal of a value that is not NULL; false, with out as it was and problem
    // the value as a log line shows it, when the target cannot hold it.
    [[nodiscard]] bool append(QByteArray& out, const SourceValue& value, const TargetFit& target, QString& problem) const;

private:
    bool appendCharsetText(QByteArray& out, const QByteArray& bytes, const QByteArray& introducer, const TargetFit& target,
                           QString& problem) const;
    bool appendExact(QByteArray& out, const QByteArray& text, const TargetFit& target, QString& problem) const;
    bool appendReal(QByteArray& out, double number, const TargetFit& target, QString& problem) const;
    bool appendTemporal(QByteArray& out, TemporalSource source, const QByteArray& text, const TargetFit& target,
                        QString& problem) const;

    QByteArray m_textIntroducer;
};

} // namespace ilquent
