/*
 * Handles the data templates of module commands. BuildCommandData turns a sending template of INT
 * and CHAR[n] items into packet bytes, taking CHAR values from quoted text or from script
 * variables. ParseCommandData turns an answer template into fields with consecutive offsets, which
 * ReadCommandData fills from a received packet after a single size check. Variables are stored
 * under their upper-case names, and SubstituteVariables replaces %NAME% in text with their values.
 * Text in packets is Windows-1251.
 */
#include "workstation/core/modulescripts/commandtemplate.h"

#include "common/hubframe/modulepacket.h"
#include "platform/codepage.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace workstation {

namespace {

constexpr int kIntSize = 4;
const QString kInt = QStringLiteral("INT");
const QString kChar = QStringLiteral("CHAR");

bool startsWithKeyword(const QString& text, qsizetype pos, const QString& keyword)
{
    return QStringView(text).mid(pos).startsWith(keyword, Qt::CaseInsensitive);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A run of decimal digits, saturated at `limit` so that no width or value wraps.
std::int64_t readDigits(const QString& text, qsizetype& pos, std::int64_t limit)
{
    std::int64_t value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        // Saturates: "99999999999" with limit INT32_MAX yields 2147483647, and the remaining
        // digits are still consumed.
        value = std::min(limit, value * 10 + (text[pos].unicode() - '0'));
        ++pos;
    }
    return value;
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

void appendInt32(QByteArray& bytes, std::int32_t value)
{
    unsigned char word[kIntSize];
    common::hubpacket::writeInt32(word, 0, value);
    bytes.append(reinterpret_cast<const char*>(word), kIntSize);
}

// The value of a CHAR item on the sending side: a quoted text, a variable or nothing.
QString readCharValue(const QString& text, qsizetype& pos, ScriptVariables& variables)
{
    if (pos >= text.size())
        return {};
    // A quote of either kind opens the value and either kind closes it; with no closing quote the
    // value runs to the end of the text. pos is left on the closing character, which the caller's
    // ++pos steps over.
    if (isQuote(text[pos])) {
        const qsizetype start = pos + 1;
        qsizetype end = start;
        while (end < text.size() && !isQuote(text[end]))
            ++end;
        pos = end;
        return text.mid(start, end - start);
    }
    if (text[pos] == QLatin1Char('%')) {
        const qsizetype start = pos + 1;
        qsizetype end = text.indexOf(QLatin1Char('%'), start);
        if (end < 0)
            end = text.size();
        pos = end;
        // Use adds an empty entry for an unknown name, unlike Get.
        return variables.Use(text.mid(start, end - start));
    }
    return {};
}

// The width of a CHAR item on the answer side: the text between the first opening
// and the next closing bracket; 0 when there is none or it is no positive number.
std::int64_t readAnswerWidth(const QString& text, qsizetype& pos)
{
    qsizetype open = pos;
    // Example: "CHAR(12) %SUM%" gives 12, with pos just past ')'; "CHAR(x)" or "CHAR()" gives 0,
    // and ParseCommandData then leaves the item out.
    while (open < text.size() && text[open] != QLatin1Char('(') && text[open] != QLatin1Char('['))
        ++open;
    if (open >= text.size())
        return 0;
    qsizetype close = open + 1;
    while (close < text.size() && text[close] != QLatin1Char(')') && text[close] != QLatin1Char(']'))
        ++close;
    pos = std::min<qsizetype>(close + 1, text.size());
    const QString digits = text.mid(open + 1, close - open - 1).trimmed();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return 0;
    qsizetype at = 0;
    return readDigits(digits, at, kMaxTemplateWidth);
}

} // namespace

QString ScriptVariables::Get(const QString& name) const
{
    // Names are matched in upper case, so "sum" and "SUM" are the same variable.
    const auto found = m_values.find(name.toUpper());
    return found == m_values.end() ? QString() : found->second;
}

QString ScriptVariables::Use(const QString& name)
{
    return m_values[name.toUpper()];
}

void ScriptVariables::Set(const QString& name, const QString& value)
{
    m_values[name.toUpper()] = value;
}

bool ScriptVariables::Contains(const QString& name) const
{
    return m_values.count(name.toUpper()) != 0;
}

QByteArray BuildCommandData(const QString& dataTemplate, ScriptVariables& variables)
{
    const QString text = dataTemplate.trimmed();
    QByteArray payload;
    qsizetype pos = 0;
    // Both item kinds are tried in one pass, and pos always advances by one at the end, stepping
    // over the separator after an item. Example: "INT 5 CHAR[3] 'ab'" gives 4 bytes for 5, then
    // "ab" plus one zero byte, 7 bytes in all.
    while (pos < text.size()) {
        if (startsWithKeyword(text, pos, kInt)) {
            pos += kInt.size();
            SkipBlanks(text, pos);
            // An INT with no digits is written as 0.
            const auto value = static_cast<std::int32_t>(readDigits(text, pos, INT32_MAX));
            // An item that would go past kMaxTemplatePayload is dropped whole; later, smaller
            // items may still fit.
            if (payload.size() + kIntSize <= kMaxTemplatePayload)
                appendInt32(payload, value);
        }
        if (startsWithKeyword(text, pos, kChar)) {
            pos += kChar.size();
            SkipBlanks(text, pos);
            // A CHAR without an opening bracket sends nothing.
            if (pos < text.size() && text[pos] == QLatin1Char('[')) {
                ++pos;
                const auto width = static_cast<int>(readDigits(text, pos, kMaxTemplateWidth));
                SkipBlanks(text, pos);
                ++pos; // stands for the closing bracket, whatever it is
                SkipBlanks(text, pos);
                QByteArray value = platform::fromUnicode(readCharValue(text, pos, variables), platform::CodePage::Cp1251);
                // The value is cut or zero-padded to exactly width bytes after conversion.
                value.truncate(width);
                value.append(width - value.size(), '\0');
                if (payload.size() + value.size() <= kMaxTemplatePayload)
                    payload.append(value);
            }
        }
        ++pos;
    }
    return payload;
}

std::vector<COMMAND_DATA> ParseCommandData(const QString& dataTemplate)
{
    const QString text = dataTemplate.trimmed();
    std::vector<COMMAND_DATA> fields;
    std::int64_t offset = 0;
    qsizetype pos = 0;
    // Example: "INT %A%; CHAR(10) %B%" gives A at offset 0 with size 4, and B at offset 4 with
    // size 10.
    while (pos < text.size()) {
        COMMAND_DATA field;
        std::int64_t size = -1;
        if (startsWithKeyword(text, pos, kInt)) {
            pos += kInt.size();
            field.kind = COMMAND_DATA::Int;
            size = kIntSize;
        } else if (startsWithKeyword(text, pos, kChar)) {
            pos += kChar.size();
            field.kind = COMMAND_DATA::Char;
            size = readAnswerWidth(text, pos);
        }
        if (size < 0) { // no item here
            ++pos;
            continue;
        }
        SkipBlanks(text, pos);
        bool named = false;
        if (pos < text.size() && text[pos] == QLatin1Char('%')) {
            qsizetype end = pos + 1;
            // A name ends at the next '%', at a carriage return or at the end of the text, and is
            // stored in upper case.
            while (end < text.size() && text[end] != QLatin1Char('%') && text[end] != QLatin1Char('\r'))
                ++end;
            field.name = text.mid(pos + 1, end - pos - 1).toUpper();
            named = true;
            pos = end;
        } else {
            // An item without a %name% still keeps its bytes in the layout, with an empty name;
            // the rest, up to ';' or a carriage return, is skipped.
            while (pos < text.size() && text[pos] != QLatin1Char(';') && text[pos] != QLatin1Char('\r'))
                ++pos;
        }
        // An item of width 0, or with an empty name between '%' signs, is left out and does not
        // advance the offset.
        if (size > 0 && !(named && field.name.isEmpty())) {
            // Offsets past the int32 range cannot be carried by any packet; the
            // total size check refuses such answers before a field is read.
            field.offset = static_cast<std::int32_t>(std::min<std::int64_t>(offset, INT32_MAX));
            field.size = static_cast<std::int32_t>(size);
            offset += size;
            fields.push_back(field);
        }
        ++pos;
    }
    return fields;
}

std::int64_t CommandDataSize(const std::vector<COMMAND_DATA>& fields)
{
    std::int64_t total = 0;
    for (const COMMAND_DATA& field : fields)
        total += field.size;
    return total;
}

bool ReadCommandData(std::vector<COMMAND_DATA>& fields, const unsigned char* packet, int length)
{
    // The sum of all field sizes must fit after the header, so every offset plus size lies inside
    // the packet before any field is read. A null or short packet leaves every field unchanged.
    if (!packet || length < common::hubpacket::kPayloadOffset
        || length - common::hubpacket::kPayloadOffset < CommandDataSize(fields))
        return false;
    for (COMMAND_DATA& field : fields) {
        const int at = common::hubpacket::kPayloadOffset + field.offset;
        // An INT field reads the 4 bytes at its offset; a CHAR field stops at the first zero byte
        // within its size.
        if (field.kind == COMMAND_DATA::Int)
            field.value = QString::number(common::hubpacket::readInt32(packet, at));
        else
            field.value = PacketText(packet, length, at, field.size);
    }
    return true;
}

QString SubstituteVariables(const QString& text, const ScriptVariables& variables)
{
    QString result = text;
    qsizetype pos = 0;
    while (pos < result.size()) {
        if (result[pos] != QLatin1Char('%')) {
            ++pos;
            continue;
        }
        // A doubled '%%' stays in the text as it is and is skipped; a '%' with no closing '%' ends
        // the scan.
        if (pos + 1 < result.size() && result[pos + 1] == QLatin1Char('%')) {
            pos += 2;
            continue;
        }
        const qsizetype close = result.indexOf(QLatin1Char('%'), pos + 1);
        if (close < 0)
            break;
        // Unknown names become empty text. Example: with S = 5, "Sum %S%%%" gives "Sum 5%%"; pos
        // then moves past the inserted value, so that value is never scanned again.
        const QString value = variables.Get(result.mid(pos + 1, close - pos - 1));
        result.replace(pos, close - pos + 1, value);
        pos += value.size();
    }
    return result;
}

QString PacketText(const unsigned char* packet, int length, int offset, int size)
{
    // An out-of-range offset or a size of 0 or less gives empty text; a size that runs past the
    // end of the packet is cut to what remains.
    if (!packet || offset < 0 || size <= 0 || offset >= length)
        return {};
    const int available = std::min(size, length - offset);
    const auto* start = reinterpret_cast<const char*>(packet + offset);
    const auto* end = std::find(start, start + available, '\0');
    return platform::toUnicode(QByteArrayView(start, end - start), platform::CodePage::Cp1251);
}

void SkipBlanks(const QString& text, qsizetype& pos)
{
    // Only spaces count as blanks; tabs and line breaks do not.
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
}

double PacketFloat64(const unsigned char* bytes)
{
    std::uint64_t bits = 0;
    // Reads exactly 8 bytes, least significant first, and reinterprets their bits as a double.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    return std::bit_cast<double>(bits);
}

} // namespace workstation
