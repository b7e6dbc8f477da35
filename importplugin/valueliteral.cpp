#include "importplugin/valueliteral.h"

#include "common/hexliteral/hexliteral.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <optional>
#include <tuple>

namespace ilquent {

namespace {

constexpr qsizetype kShownBytes = 60;

// A driver's number text goes into the statement unquoted only when it is a number.
bool isNumberText(const QByteArray& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(QString::fromLatin1(text)).hasMatch();
}

bool isNumberTarget(TargetClass target)
{
    return target == TargetClass::Integer || target == TargetClass::Floating || target == TargetClass::Decimal;
}

QString shownNumber(const QByteArray& text)
{
    return isNumberText(text) ? QString::fromLatin1(text) : shownText(QString::fromUtf8(text));
}

QString shownBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(common::hexLiteral(QByteArrayView(bytes).first(std::min(bytes.size(), kShownBytes))));
}

// The UTF-8 of text in UTF-16 (_utf16le or big-endian _utf16); none for broken
// text or another character set.
std::optional<QByteArray> utf8OfUtf16(const QByteArray& bytes, const QByteArray& introducer)
{
    if (introducer != "_utf16le" && introducer != "_utf16")
        return std::nullopt;
    QStringDecoder decoder(introducer == "_utf16le" ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text.toUtf8();
}

// The text of a double for a column that is not floating: integral values as
// integers, others without an exponent.
QByteArray plainText(double number)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    return QByteArray(buffer, result.ptr - buffer);
}

TemporalSource temporalSourceOf(ValueKind kind)
{
    if (kind == ValueKind::Date)
        return TemporalSource::Date;
    return kind == ValueKind::Time ? TemporalSource::Time : TemporalSource::DateTime;
}

// How a text in a date or time column is read: as the kind of value the column holds.
TemporalSource temporalSourceOf(TemporalTarget target)
{
    if (target == TemporalTarget::Date)
        return TemporalSource::Date;
    return target == TemporalTarget::Time ? TemporalSource::Time : TemporalSource::DateTime;
}

void appendQuoted(QByteArray& out, QByteArrayView text)
{
    out += '\'';
    std::ignore = common::appendBackslashEscaped(out, text, common::Utf8::Any);
    out += '\'';
}

// A text in a char or varchar column that holds that many characters.
bool appendTextInColumn(QByteArray& out, const QByteArray& utf8, const TargetFit& target, QString& problem)
{
    if (target.characters >= 0 && utf8Characters(utf8) > target.characters) {
        problem = shownText(QString::fromUtf8(utf8));
        return false;
    }
    appendQuoted(out, utf8);
    return true;
}

void appendBinary(QByteArray& out, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        out += "''";
    else
        common::appendHexLiteral(out, bytes);
}

} // namespace

ValueLiterals::ValueLiterals(QByteArray textIntroducer)
    : m_textIntroducer(std::move(textIntroducer))
{
}

bool ValueLiterals::appendCharsetText(QByteArray& out, const QByteArray& bytes, const QByteArray& introducer,
                                      const TargetFit& target, QString& problem) const
{
    if (target.kind == TargetClass::Blob) {
        appendBinary(out, bytes);
        return true;
    }
    const bool utf8 = introducer.startsWith("_utf8") && QByteArrayView(bytes).isValidUtf8();
    if (isNumberTarget(target.kind) || target.kind == TargetClass::Temporal) {
        // A date in a text store, or a text where a number belongs (SQLite keeps
        // what it cannot convert): read as the UTF-8 it is or becomes.
        const std::optional<QByteArray> text = utf8 ? std::optional<QByteArray>(bytes) : utf8OfUtf16(bytes, introducer);
        if (!text) {
            problem = shownBytes(bytes);
            return false;
        }
        if (isNumberTarget(target.kind))
            return appendExact(out, *text, target, problem);
        return appendTemporal(out, temporalSourceOf(target.temporal), *text, target, problem);
    }
    if (bytes.isEmpty()) {
        out += "''";
        return true;
    }
    // UTF-8 goes as the escaped text it is (a NUL as \0); bytes that are no UTF-8
    // would cost the server the whole row; UTF-16 in its own character set, for the
    // server to convert.
    if (utf8)
        return appendTextInColumn(out, bytes, target, problem);
    if (introducer.startsWith("_utf8")) {
        problem = shownBytes(bytes);
        return false;
    }
    out += introducer;
    out += ' ';
    common::appendHexLiteral(out, bytes);
    return true;
}

bool ValueLiterals::appendExact(QByteArray& out, const QByteArray& text, const TargetFit& target, QString& problem) const
{
    if (isNumberTarget(target.kind)) {
        if (!numberFits(text, target)) {
            problem = shownNumber(text);
            return false;
        }
        out += text;
        return true;
    }
    if (target.kind == TargetClass::Temporal) {
        problem = shownNumber(text);
        return false;
    }
    if (target.kind == TargetClass::Text)
        return appendTextInColumn(out, text, target, problem);
    if (isNumberText(text))
        out += text;
    else
        appendQuoted(out, text);
    return true;
}

bool ValueLiterals::appendReal(QByteArray& out, double number, const TargetFit& target, QString& problem) const
{
    // MySQL stores no infinity and no NaN.
    if (!std::isfinite(number)) {
        problem = QString::number(number);
        return false;
    }
    const QByteArray text = shortestText(number);
    switch (target.kind) {
    case TargetClass::Floating:
        if (target.singleFloat && double(float(number)) != number) {
            problem = QString::fromLatin1(text);
            return false;
        }
        break;
    case TargetClass::Integer:
    case TargetClass::Decimal: {
        const QByteArray plain = plainText(number);
        if (!numberFits(plain, target)) {
            problem = QString::fromLatin1(text);
            return false;
        }
        out += plain;
        return true;
    }
    case TargetClass::Temporal:
        problem = QString::fromLatin1(text);
        return false;
    case TargetClass::Text:
        return appendTextInColumn(out, text, target, problem);
    case TargetClass::Blob:
        appendQuoted(out, text);
        return true;
    case TargetClass::Other:
        break;
    }
    out += text;
    return true;
}

bool ValueLiterals::appendTemporal(QByteArray& out, TemporalSource source, const QByteArray& text, const TargetFit& target,
                                   QString& problem) const
{
    if (target.kind == TargetClass::Text)
        return appendTextInColumn(out, text, target, problem);
    const QByteArray value = dateTimeText(source, text, target.temporal);
    if (value.isEmpty() || target.kind != TargetClass::Temporal || !fractionFits(value, target)) {
        problem = shownText(QString::fromUtf8(text));
        return false;
    }
    out += '\'';
    out += value;
    out += '\'';
    return true;
}

bool ValueLiterals::append(QByteArray& out, const SourceValue& value, const TargetFit& target, QString& problem) const
{
    switch (value.kind) {
    case ValueKind::Text:
    case ValueKind::LongText: {
        // Half of a surrogate pair has no UTF-8 form; it would arrive as U+FFFD.
        if (!QStringView(value.text).isValidUtf16()) {
            problem = QStringLiteral("with a broken character");
            return false;
        }
        const QByteArray utf8 = value.text.toUtf8();
        if (value.kind == ValueKind::LongText && target.kind == TargetClass::Text && target.characters < 0) {
            if (!utf8.isEmpty())
                out += "_utf8mb4 ";
            appendBinary(out, utf8);
            return true;
        }
        return appendCharsetText(out, utf8, "_utf8mb4", target, problem);
    }
    case ValueKind::CharsetText:
        return appendCharsetText(out, value.bytes, m_textIntroducer, target, problem);
    case ValueKind::Bit:
        out += value.bytes.trimmed() == "0" || value.bytes.isEmpty() ? "'0'" : "'1'";
        return true;
    case ValueKind::Exact:
        return appendExact(out, value.bytes, target, problem);
    case ValueKind::Double:
        return appendReal(out, value.number, target, problem);
    case ValueKind::Float:
        // A float is written as the double it is, which reads back as that float.
        return appendReal(out, double(value.single), target, problem);
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::Timestamp:
        return appendTemporal(out, temporalSourceOf(value.kind), value.bytes, target, problem);
    case ValueKind::Binary:
        if (target.kind == TargetClass::Blob || target.kind == TargetClass::Other) {
            appendBinary(out, value.bytes);
            return true;
        }
        problem = shownBytes(value.bytes);
        return false;
    case ValueKind::SqliteTagged:
        break;
    }
    problem = shownText(QString::fromLatin1(value.bytes));
    return false;
}

} // namespace ilquent
