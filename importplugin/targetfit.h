#pragma once

#include "importplugin/myschema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ilquent {

// What a target column holds, by its MySQL type name.
enum class TargetClass { Integer, Floating, Decimal, Text, Blob, Temporal, Other };

TargetClass targetClassOf(const TmyColumn& column);

// Whether a number's text ("-12", "3.25", "1e5") is stored unchanged by the
// target column of an integer, floating or decimal type: within its range, with
// no digit rounded away. Any other text does not fit.
bool numberFits(QByteArrayView text, const TmyColumn& column);

// The characters a char or varchar column holds; -1 for no limit.
int characterLimit(const TmyColumn& column);
// Characters of UTF-8 bytes, of UTF-16 text.
qsizetype utf8Characters(QByteArrayView bytes);
qsizetype utf16Characters(const QString& text);

// The fraction digits a time or datetime target keeps of a value's text
// ("12:00:00.1250" keeps 3 digits in time(3): the 0 that goes is no loss).
bool fractionFits(QByteArrayView text, const TmyColumn& column);

// A value as a log line shows it: quoted and escaped, cut after 60 characters.
QString shownText(const QString& text);

} // namespace ilquent
