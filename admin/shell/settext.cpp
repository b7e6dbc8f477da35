/*
 * Converts set values, held as 256-bit masks, to and from their bracketed text form, driven by a
 * TTypeInfo whose CompType describes the element type. SetToString walks the element's ordinals,
 * clamped to 0..255, and asks OrdToString for the text of each member present. StringToSet checks
 * that the element is ordinal and hands the text to one of two scanners. parseCharacters reads
 * character elements written as quoted characters or "#" codes, and parseNames reads enumeration
 * and integer elements written as names or decimal numbers. Every failure is raised as
 * EConvertError.
 */
#include "admin/shell/settext.h"

#include "mysqlaccess/utils/econverterror.h"

namespace {

// The highest bit of TSetValue; ordinals above it have no bit to hold them.
constexpr int kMaxOrdinal = 255;
constexpr int kErrorExcerpt = 10;
// Character codes in this range are written quoted, all others as "#" and a decimal code.
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 127;
constexpr QChar kQuote = u'\'';

bool isCharKind(TTypeKind kind)
{
    return kind == TTypeKind::tkChar || kind == TTypeKind::tkWChar;
}

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDecimalDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDecimalDigit(c) || c == u'_';
}

const TTypeInfo& elementTypeOf(const TTypeInfo& setType)
{
    if (setType.Kind != TTypeKind::tkSet || !setType.CompType)
        throw EConvertError(
            QStringLiteral("SetToString: argument must be a set type; %1 not allowed").arg(TypeKindName(setType.Kind)));
    return *setType.CompType;
}

int firstOrdinal(const TTypeInfo& element)
{
    // Clamping keeps bitset::test, which throws std::out_of_range outside 0..255, in bounds for
    // element ranges wider than a set can hold.
    return std::max(0, element.MinValue);
}

int lastOrdinal(const TTypeInfo& element)
{
    return std::min(kMaxOrdinal, element.MaxValue);
}

void setMember(const TTypeInfo& element, int ordinal, TSetValue& value)
{
    // Both the element's declared range and the bitset's 0..255 bound apply; for example 300 in an
    // element declared 0..1000 still fails.
    if (ordinal < element.MinValue || ordinal > element.MaxValue || ordinal < 0 || ordinal > kMaxOrdinal)
        throw EConvertError(
            QStringLiteral("StringToSet: %1 is out of range [%2..%3]").arg(ordinal).arg(element.MinValue).arg(element.MaxValue));
    value.set(size_t(ordinal));
}

void skipBlanks(const QString& text, qsizetype& i)
{
    while (i < text.size() && text[i].unicode() <= 32)
        ++i;
}

void parseNames(const QString& text, const TTypeInfo& element, TSetValue& value)
{
    qsizetype i = 0;
    while (i < text.size()) {
        skipBlanks(text, i);
        // At most one non-name character is stepped over per round; when several follow each other
        // the name comes out empty and the next round takes the next one, so every round moves
        // forward.
        if (i < text.size() && !isNameChar(text[i]))
            ++i;
        skipBlanks(text, i);
        const qsizetype start = i;
        while (i < text.size() && isNameChar(text[i]))
            ++i;
        const QString name = text.mid(start, i - start);
        if (name.isEmpty())
            continue;
        const auto invalid = [&] {
            return EConvertError(
                QStringLiteral("StringToSet: %1 is not a valid literal for the set type").arg(QString(kQuote) + name + kQuote));
        };
        if (element.Kind == TTypeKind::tkEnumeration) {
            qsizetype index = 0;
            while (index < element.Names.size() && element.Names[index].compare(name, Qt::CaseInsensitive) != 0)
                ++index;
            if (index == element.Names.size())
                throw invalid();
            // Names are listed from MinValue on, so the match's index is offset by it: with
            // MinValue 2 and Names {"Red","Green"}, "green" sets bit 3.
            setMember(element, element.MinValue + int(index), value);
        } else {
            bool ok = false;
            // Letters are name characters too, so a word such as "abc" reaches here and fails the
            // decimal conversion as an unknown literal.
            const int number = name.toInt(&ok, 10);
            if (!ok)
                throw invalid();
            setMember(element, number, value);
        }
    }
}

void parseCharacters(const QString& text, const TTypeInfo& element, TSetValue& value)
{
    qsizetype i = 0;
    while (i < text.size()) {
        skipBlanks(text, i);
        // Only one separator is stepped over before an item; any other character standing where
        // "#" or a quote should be is refused below.
        if (i < text.size() && text[i] != u'#' && text[i] != kQuote)
            ++i;
        skipBlanks(text, i);
        if (i >= text.size())
            return;
        const qsizetype start = i;
        const auto invalid = [&] {
            return EConvertError(QStringLiteral("StringToSet: Not a valid character (%1)").arg(text.mid(start, kErrorExcerpt)));
        };
        int code = -1;
        if (text[i] == u'#') {
            ++i;
            // "#$41" reads the digits as hex and gives 65, "#65" gives the same in decimal; a "#"
            // with no digits fails the conversion.
            const bool hex = i < text.size() && text[i] == u'$';
            if (hex)
                ++i;
            const qsizetype digits = i;
            while (i < text.size() && (hex ? isHexDigit(text[i]) : isDecimalDigit(text[i])))
                ++i;
            bool ok = false;
            code = text.mid(digits, i - digits).toInt(&ok, hex ? 16 : 10);
            if (!ok)
                throw invalid();
        } else if (text[i] == kQuote) {
            // Four quotes stand for the quote character itself, as OrdToString writes it; the
            // three-character form 'x' needs a middle that is no quote, so the two never overlap.
            if (i + 3 < text.size() && text[i + 1] == kQuote && text[i + 2] == kQuote && text[i + 3] == kQuote) {
                code = kQuote.unicode();
                i += 4;
            } else if (i + 2 < text.size() && text[i + 1] != kQuote && text[i + 2] == kQuote) {
                code = text[i + 1].unicode();
                i += 3;
            } else {
                throw invalid();
            }
        } else {
            throw invalid();
        }
        if (code < element.MinValue || code > element.MaxValue || code > kMaxOrdinal)
            throw EConvertError(QStringLiteral("StringToSet: Character #%1 is out of range [#%2..#%3]")
                                    .arg(code)
                                    .arg(element.MinValue)
                                    .arg(element.MaxValue));
        value.set(size_t(code));
    }
}

} // namespace

QString TypeKindName(TTypeKind kind)
{
    static const char* const names[]
        = {"tkUnknown", "tkInteger", "tkChar",    "tkEnumeration", "tkFloat", "tkString", "tkSet",       "tkClass", "tkMethod",
           "tkWChar",   "tkLString", "tkWString", "tkVariant",     "tkArray", "tkRecord", "tkInterface", "tkInt64", "tkDynArray"};
    // The table follows the enum's declaration order; a value past its end is shown as its number.
    const auto index = size_t(kind);
    return index < std::size(names) ? QString::fromLatin1(names[index]) : QString::number(int(kind));
}

QString OrdToString(const TTypeInfo& elementType, int ordinal)
{
    switch (elementType.Kind) {
    case TTypeKind::tkEnumeration:
        return elementType.Names.value(ordinal - elementType.MinValue);
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
        return QString::number(ordinal);
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        if (ordinal >= kFirstPrintable && ordinal <= kLastPrintable) {
            // a quote is doubled so that the text reads back
            const QChar c{char16_t(ordinal)};
            return c == kQuote ? QStringLiteral("''''") : QString(kQuote) + c + kQuote;
        }
        return u'#' + QString::number(ordinal);
    default:
        throw EConvertError(QStringLiteral("OrdToString: type kind must be ordinal, not %1").arg(TypeKindName(elementType.Kind)));
    }
}

QString SetToString(const TTypeInfo& setType, const TSetValue& value, const QString& separator, const QString& prefix,
                    const QString& suffix)
{
    const TTypeInfo& element = elementTypeOf(setType);
    QString text = prefix;
    bool first = true;
    // Example: an integer element 0..10 with bits 2 and 5 set gives "[2,5]" with the default
    // arguments; an empty set gives prefix plus suffix.
    for (int ordinal = firstOrdinal(element); ordinal <= lastOrdinal(element); ++ordinal) {
        if (!value.test(size_t(ordinal)))
            continue;
        if (!first)
            text += separator;
        text += OrdToString(element, ordinal);
        first = false;
    }
    return text + suffix;
}

void StringToSet(const QString& text, const TTypeInfo& setType, TSetValue& value)
{
    const TTypeInfo& element = elementTypeOf(setType);
    // The value is cleared before parsing, so on a throw it keeps the members read before the
    // fault.
    value.reset();
    const bool ordinal = element.Kind == TTypeKind::tkEnumeration || element.Kind == TTypeKind::tkInteger
        || element.Kind == TTypeKind::tkInt64 || isCharKind(element.Kind);
    if (!ordinal)
        throw EConvertError(QStringLiteral("OrdToString: type kind must be ordinal, not %1").arg(TypeKindName(element.Kind)));
    if (isCharKind(element.Kind))
        parseCharacters(text, element, value);
    else
        parseNames(text, element, value);
}
