#pragma once

#include "importplugin/myschema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ilquent {

// What a target column holds, by its MySQL type name.
enum class TargetClass { Integer, Floating, Decimal, Text, Blob, Temporal, Other };

TargetClass targetClassOf(const TmyColumn& column);

// What a date or time column keeps of a value.
enum class TemporalTarget { Date, Time, DateTime };

// A target column as each of its values is checked against it, worked out once
// from its type name rather than for every value.
struct TargetFit {
    TargetClass kind = TargetClass::Other;
    int integerBits = 32;
    bool isUnsigned = false;
    bool singleFloat = false; // float: a double must read back the same
    int characters = -1;      // what a char or varchar holds; -1 for no limit
    TemporalTarget temporal = TemporalTarget::DateTime;
    int length = 0;   // a decimal's digits (0: its default)
    int decimals = 0; // a decimal's scale, a time's digits of a second

    static TargetFit of(const TmyColumn& column);
};

// Whether a number's text ("-12", "3.25", "1e5") is stored unchanged by the
// target column of an integer, floating or decimal type: within its range, with
// no digit rounded away. Any other text does not fit.
bool numberFits(QByteArrayView text, const TargetFit& target);
// Characters of UTF-8 bytes, of UTF-16 text.
qsizetype utf8Characters(QByteArrayView bytes);
qsizetype utf16Characters(const QString& text);

// The fraction digits a time or datetime target keeps of a value's text
// ("12:00:00.1250" keeps 3 digits in time(3): the 0 that goes is no loss).
bool fractionFits(QByteArrayView text, const TargetFit& target);

// The text MySQL reads as the same date, time or date and time ("2024-02-29",
// "13:45:10", "2024-02-29 13:45:10.25"; zero dates as MySQL keeps them) of a value
// read as a date ("2024-02-29"), a time ("-838:59:59.5") or a date and
// time ("2024-02-29T13:45", also a date alone) as the target keeps it; empty when
// the text is no such value or the target would lose part of it (a time of day in
// a date, a day in a time).
enum class TemporalSource { Date, Time, DateTime };
QByteArray dateTimeText(TemporalSource source, QByteArrayView text, TemporalTarget target);

// A value as a log line shows it: quoted and escaped, cut after 60 characters.
QString shownText(const QString& text);

} // namespace ilquent
