// Field values of the dataset: the stored bytes to typed values and back, raw
// access for the dump, and BLOB data.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/fielddisplay.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlfields.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/utils/econverterror.h"
#include "mysqlaccess/utils/mysqlstrutils.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>

namespace mysqlaccess {
namespace {

QDate dateOf(const TTimeStamp& stamp)
{
    return stamp.Date <= 0 ? QDate() : QDate::fromJulianDay(kJulianDayOfDayOne + stamp.Date - 1);
}

// Column values carry no time zone; UTC keeps them as they are (no daylight-saving
// gaps) and spares a zone lookup per value. Made from its milliseconds, the same
// moment as from its date and time, without working the calendar out again.
QDateTime dateTimeOf(const TTimeStamp& stamp)
{
    constexpr qint64 kJulianDayOfEpoch = 2440588; // 1970-01-01
    constexpr qint64 kMSecsPerDay = 86400000;
    if (stamp.Date <= 0)
        return {};
    const qint64 julianDay = kJulianDayOfDayOne + stamp.Date - 1;
    return QDateTime::fromMSecsSinceEpoch((julianDay - kJulianDayOfEpoch) * kMSecsPerDay + stamp.Time, Qt::UTC);
}

[[noreturn]] void notA(const char* what, const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// Fast paths for the forms current servers send ("2024-01-31", "23:59:59",
// "2024-01-31 23:59:59", "-12.50"); anything else goes through the general parsers,
// which give the same results for these forms.
template<int Count>
bool digitsAt(QByteArrayView text, qsizetype from, int& value)
{
    value = 0;
    for (int i = 0; i < Count; ++i) {
        const unsigned digit = unsigned(static_cast<unsigned char>(text[from + i])) - '0';
        if (digit > 9)
            return false;
        value = value * 10 + int(digit);
    }
    return true;
}

bool fastDate(QByteArrayView text, TTimeStamp& stamp)
{
    int year, month, day;
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !digitsAt<4>(text, 0, year) || !digitsAt<2>(text, 5, month)
        || !digitsAt<2>(text, 8, day))
        return false;
    int dayNumber = 0;
    stamp.Date = TryEncodeDate(year ? year : 1, month ? month : 1, day ? day : 1, dayNumber) ? dayNumber : 0;
    if (stamp.Date == 0)
        stamp.Time = 0;
    return true;
}

bool fastTime(QByteArrayView text, TTimeStamp& stamp)
{
    int hour, minute, second;
    if (text.size() != 8 || text[2] != ':' || text[5] != ':' || !digitsAt<2>(text, 0, hour) || !digitsAt<2>(text, 3, minute)
        || !digitsAt<2>(text, 6, second))
        return false;
    int msecs = 0;
    stamp.Time = TryEncodeTime(hour, minute, second, 0, msecs) ? msecs : 0;
    return true;
}

TTimeStamp parseDate(QByteArrayView text)
{
    TTimeStamp stamp;
    if (text.size() == 10 && fastDate(text, stamp))
        return stamp;
    return MySQLDateToTimeStamp(QString::fromLatin1(text));
}

TTimeStamp parseTime(QByteArrayView text)
{
    TTimeStamp stamp;
    if (fastTime(text, stamp))
        return stamp;
    return MySQLTimeToTimeStamp(QString::fromLatin1(text));
}

TTimeStamp parseDateTime(QByteArrayView text, bool timestamp)
{
    TTimeStamp stamp;
    if (text.size() == 19 && text[10] == ' ' && fastTime(text.sliced(11), stamp)) {
        const int time = stamp.Time;
        if (fastDate(text.first(10), stamp)) {
            stamp.Time = time;
            return stamp;
        }
    }
    const QString asText = QString::fromLatin1(text);
    return timestamp ? MySQLTimestampToTimeStamp(asText) : MySQLDateTimeToTimeStamp(asText);
}

// An integer of at most nine digits and an optional '-', which no int overflows
// with: read as from_chars reads it, without its general work.
bool shortInteger(QByteArrayView text, int& value)
{
    const bool negative = !text.isEmpty() && text[0] == '-';
    const qsizetype digits = text.size() - (negative ? 1 : 0);
    if (digits < 1 || digits > 9)
        return false;
    int number = 0;
    for (qsizetype i = negative ? 1 : 0; i < text.size(); ++i) {
        const unsigned digit = unsigned(static_cast<unsigned char>(text[i])) - '0';
        if (digit > 9)
            return false;
        number = number * 10 + int(digit);
    }
    value = negative ? -number : number;
    return true;
}

// A plain decimal of at most 15 digits ("-1234.50") is its digits as a whole number
// divided by a power of ten: both are exact doubles, so the one rounding of the
// division gives the nearest double, as the general parser does.
bool shortDecimal(QByteArrayView text, double& value)
{
    static constexpr double kPowersOfTen[]
        = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int kMostDigits = 15;
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (negative)
        ++i;
    qint64 digits = 0;
    int count = 0;
    int fraction = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++count > kMostDigits)
                return false;
            digits = digits * 10 + (c - '0');
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (count == 0)
        return false;
    value = double(digits) / kPowersOfTen[std::max(fraction, 0)];
    if (negative)
        value = -value;
    return true;
}

double parseFloat(QByteArrayView text)
{
    if (double value = 0; shortDecimal(text, value))
        return value;
    const char* first = text.data();
    const char* const last = first + text.size();
    bool plain = first != last;
    for (const char* p = first; p != last && plain; ++p)
        plain = (*p >= '0' && *p <= '9') || *p == '.' || (*p == '-' && p == first);
    double value = 0;
    if (plain && !(text.size() == 1 && *first == '-')) {
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc() && end == last)
            return value;
    }
    return StrToFloatDot(QString::fromLatin1(text));
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// As QByteArrayView::trimmed, without the call for the common text with no blanks.
QByteArrayView trimmedAscii(QByteArrayView text)
{
    if (text.isEmpty() || (!isAsciiSpace(text.front()) && !isAsciiSpace(text.back())))
        return text;
    return text.trimmed();
}

// An unsigned BIGINT reaches past the signed range.
Q_NEVER_INLINE QVariant largeintValue(const TFieldInfo& info, QByteArrayView text)
{
    bool ok = true;
    const char* const last = text.data() + text.size();
    if (info.Flags & mysqlflag::kUnsigned) {
        qulonglong value = 0;
        if (const auto [end, error] = std::from_chars(text.data(), last, value); error == std::errc() && end == last)
            return value;
        value = text.toULongLong(&ok);
        if (ok)
            return value;
    } else {
        qlonglong value = 0;
        if (const auto [end, error] = std::from_chars(text.data(), last, value); error == std::errc() && end == last)
            return value;
        value = text.toLongLong(&ok);
        if (ok)
            return value;
    }
    notA("integer value", QString::fromLatin1(text));
}

// An int past the short form: a '+' in front, say.
Q_NEVER_INLINE int parseInteger(QByteArrayView text)
{
    int value = 0;
    if (const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        error == std::errc() && end == text.data() + text.size())
        return value;
    bool ok = false;
    value = text.toInt(&ok);
    if (!ok)
        notA("integer value", QString::fromLatin1(text));
    return value;
}

// A counter kept as a BIGINT (or an unsigned INT) outgrows 32 bits: it reads as a large integer.
bool isLargeCounter(const TFieldInfo& info)
{
    return info.FieldType == mysqltype::kLongLong || (info.FieldType == mysqltype::kLong && (info.Flags & mysqlflag::kUnsigned));
}

// A number or a moment cannot be blank: such a text reads as NULL.
bool readsAsNull(TFieldType type, QByteArrayView text)
{
    switch (type) {
    case ftBlob:
    case ftString:
    case ftMemo:
    case ftVariant:
        return false;
    default:
        return trimmedAscii(text).isEmpty();
    }
}

// A stored value as the typed value of its field's kind, made where the caller
// keeps it (every return makes it in place); invalid for a blank number or moment.
QVariant typedValue(const TMySQLDatasetBase& dataset, TFieldType type, const TFieldInfo& info, QByteArrayView text)
{
    switch (type) {
    case ftBlob:
        return text.toByteArray();
    case ftString:
    case ftMemo:
    case ftVariant:
        return dataset.DecodeValue(info, text);
    default:
        break;
    }
    const QByteArrayView trimmed = trimmedAscii(text);
    if (trimmed.isEmpty())
        return {};
    switch (type) {
    case ftAutoInc:
        if (isLargeCounter(info))
            return largeintValue(info, trimmed);
        [[fallthrough]];
    case ftSmallint:
    case ftInteger:
    case ftWord: {
        int value = 0;
        if (!shortInteger(trimmed, value))
            value = parseInteger(trimmed);
        return value;
    }
    case ftLargeint:
        return largeintValue(info, trimmed);
    case ftFloat:
        return parseFloat(trimmed);
    case ftDate:
        return dateOf(parseDate(trimmed));
    case ftTime:
        return QTime::fromMSecsSinceStartOfDay(parseTime(trimmed).Time);
    case ftDateTime:
        return dateTimeOf(parseDateTime(trimmed, info.FieldType == mysqltype::kTimestamp));
    default:
        // A kind with no typed form: its value is there, none is given.
        return {};
    }
}

const QRegularExpression& integerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    return pattern;
}

} // namespace

std::optional<QByteArray> ExactValueText(TFieldType type, const TFieldInfo& info, const QString& typed)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    static const QRegularExpression date(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    static const QRegularExpression time(QStringLiteral("^-?[0-9]{1,3}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?$"));
    static const QRegularExpression moment(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}[ T][0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?$"));
    const QString text = typed.trimmed();
    const auto matching = [&](const QRegularExpression& pattern) {
        return pattern.match(text).hasMatch() ? std::optional<QByteArray>(text.toLatin1()) : std::nullopt;
    };
    bool ok = false;
    switch (type) {
    case ftFloat:
        return matching(number);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        if (!integerPattern().match(text).hasMatch())
            return std::nullopt;
        if (info.Flags & mysqlflag::kUnsigned)
            text.toULongLong(&ok);
        else
            text.toLongLong(&ok);
        // A 32-bit kind outside its range goes the checked way and is refused there.
        if (ok && type != ftLargeint && type != ftAutoInc) {
            const qlonglong n = text.toLongLong(&ok);
            ok = ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<quint32>::max();
        }
        return ok ? std::optional<QByteArray>(text.toLatin1()) : std::nullopt;
    case ftDate:
        return matching(date);
    case ftTime:
        return matching(time);
    case ftDateTime:
        return matching(moment);
    default:
        return std::nullopt;
    }
}

QString TMySQLDatasetBase::DecodeValue(const TFieldInfo& info, QByteArrayView bytes) const
{
    if (m_local)
        return QString::fromUtf8(bytes);
    if (info.CharsetNr == kBinaryCharset || !m_server)
        return QString::fromLatin1(bytes);
    return m_server->decode(bytes);
}

QByteArray TMySQLDatasetBase::EncodeText(const TField* field, const QString& text) const
{
    const TFieldInfo* info = FieldInfoOf(field);
    if (m_local || !m_server)
        return text.toUtf8();
    if (!info || info->CharsetNr != kBinaryCharset)
        return m_server->encode(text);
    return BytesOfByteText(text, field->FieldName());
}

void TMySQLDatasetBase::SetTypedBytes(TField* field, const QString& text) const
{
    const TFieldInfo* info = FieldInfoOf(field);
    if (!info || info->FieldType != mysqltype::kBit) {
        field->SetValue(BytesOfTypedText(text));
        return;
    }
    const std::optional<QByteArray> bytes = BitBytesOfTypedText(text, info->Length);
    if (!bytes)
        throw EDatabaseError(QStringLiteral("'%1' is no value of the BIT(%2) column %3: give a number that fits %2 bits, "
                                            "or 0x and hex digits.")
                                 .arg(text)
                                 .arg(info->Length)
                                 .arg(field->FieldName()));
    field->SetValue(*bytes);
}

QString TMySQLDatasetBase::exactText(const TField* field, const TFieldInfo& info, QByteArrayView bytes) const
{
    if (info.FloatAsDouble)
        return QString::fromLatin1(ShortestFloatText(bytes.trimmed()));
    switch (field->DataType()) {
    case ftString:
    case ftMemo:
    case ftVariant:
        return DecodeValue(info, bytes);
    case ftBlob:
        return QString::fromLatin1(bytes);
    default:
        // Numbers, dates and times are ASCII as the server writes them.
        return QString::fromLatin1(bytes.trimmed());
    }
}

bool TMySQLDatasetBase::GetFieldText(TField* field, QString* text)
{
    TRecInfo* record = nullptr;
    if (field->IsCalculated() || !GetActiveRecBuf(record))
        return TDataSet::GetFieldText(field, text);
    const TFieldInfo* info = FieldInfoOf(field);
    const RowView row = record->row();
    const int column = field->FieldNo() - 1;
    // A blank number or moment reads as NULL, as its typed value does.
    if (!info || row.isNull(column) || readsAsNull(field->DataType(), row.value(column)))
        return false;
    if (text)
        *text = exactText(field, *info, row.value(column));
    return true;
}

QVariant TMySQLDatasetBase::RowText(qint64 index, const TField* field) const
{
    const TFieldInfo* info = FieldInfoOf(field);
    const RowView row = GetRow(index);
    const int column = field->FieldNo() - 1;
    if (!info || !row.isValid() || row.isNull(column) || readsAsNull(field->DataType(), row.value(column)))
        return {};
    return exactText(field, *info, row.value(column));
}

bool IsStringKind(unsigned type)
{
    switch (type) {
    case mysqltype::kVarchar:
    case mysqltype::kVarString:
    case mysqltype::kString:
    case mysqltype::kTinyBlob:
    case mysqltype::kMediumBlob:
    case mysqltype::kLongBlob:
    case mysqltype::kBlob:
    case mysqltype::kEnum:
    case mysqltype::kSet:
        return true;
    default:
        return false;
    }
}

bool HoldsBytes(const TFieldInfo& info)
{
    switch (info.FieldType) {
    case mysqltype::kBit:
    case mysqltype::kGeometry:
        return true;
    // Numbers and dates also come with the binary character set: only string
    // columns hold bytes by it.
    case mysqltype::kString:
    case mysqltype::kVarString:
    case mysqltype::kVarchar:
    case mysqltype::kTinyBlob:
    case mysqltype::kMediumBlob:
    case mysqltype::kLongBlob:
    case mysqltype::kBlob:
        return info.CharsetNr == kBinaryCharset;
    default:
        return false;
    }
}

bool TMySQLDatasetBase::IsBinaryField(const TField* field) const
{
    // A field's type was taken from HoldsBytes when it was made.
    if (field->DataType() == ftBlob)
        return true;
    const TFieldInfo* info = FieldInfoOf(field);
    return info && !m_local && HoldsBytes(*info);
}

bool TMySQLDatasetBase::GetFieldData(TField* field, QVariant* buffer)
{
    TRecInfo* record = nullptr;
    if (!GetActiveRecBuf(record))
        return false;
    if (field->IsCalculated()) {
        const size_t slot = size_t(field->Offset());
        if (slot >= record->calcValues.size() || !record->calcValues[slot].isValid())
            return false;
        if (buffer)
            *buffer = record->calcValues[slot];
        return true;
    }
    const int column = field->FieldNo() - 1;
    QByteArrayView bytes;
    if (column < 0 || column >= FieldInfoCount() || !record->row().read(column, bytes) || readsAsNull(field->DataType(), bytes))
        return false;
    if (buffer)
        *buffer = typedValue(*this, field->DataType(), *m_fieldInfos[size_t(column)], bytes);
    return true;
}

QVariant TMySQLDatasetBase::GetFieldValue(TField* field)
{
    TRecInfo* record = nullptr;
    if (!GetActiveRecBuf(record))
        return {};
    if (field->IsCalculated()) {
        const size_t slot = size_t(field->Offset());
        return slot < record->calcValues.size() ? record->calcValues[slot] : QVariant();
    }
    const int column = field->FieldNo() - 1;
    QByteArrayView bytes;
    if (column < 0 || column >= FieldInfoCount() || !record->row().read(column, bytes))
        return {};
    return typedValue(*this, field->DataType(), *m_fieldInfos[size_t(column)], bytes);
}

bool TMySQLDatasetBase::GetRawFieldData(TField* field, QByteArray* buffer)
{
    TRecInfo* record = nullptr;
    if (!GetActiveRecBuf(record) || field->IsCalculated())
        return false;
    const int column = field->FieldNo() - 1;
    const RowView row = record->row();
    // The dump writes what is stored: an empty value stays '' and only NULL is NULL.
    if (!FieldInfoOf(field) || row.isNull(column))
        return false;
    if (buffer)
        *buffer = row.value(column).toByteArray();
    return true;
}

QVariant TMySQLDatasetBase::RowValue(qint64 index, const TField* field) const
{
    const TFieldInfo* info = FieldInfoOf(field);
    const RowView row = GetRow(index);
    const int column = field->FieldNo() - 1;
    QByteArrayView bytes;
    if (!info || !row.read(column, bytes))
        return {};
    return typedValue(*this, field->DataType(), *info, bytes);
}

QByteArray TMySQLDatasetBase::textFor(const TField* field, const TFieldInfo& info, const QVariant& value) const
{
    // Typed text goes to the server as it stands once it is seen to be a value of the
    // field's kind: DECIMAL keeps every digit, YEAR "0000" stays 0000, zero dates and
    // fractions of seconds stay.
    if (value.typeId() == QMetaType::QString) {
        if (const std::optional<QByteArray> exact = ExactValueText(field->DataType(), info, value.toString()))
            return *exact;
    }
    bool ok = true;
    // A character the connection's set lacks would reach the server as '?': the
    // value is refused whole, naming the first such character.
    const auto encodeText = [&](const QString& text) {
        QByteArray bytes = EncodeText(field, text);
        const QString carried = DecodeValue(info, bytes);
        if (carried != text) {
            const qsizetype at = std::min<qsizetype>(
                std::mismatch(text.begin(), text.end(), carried.begin(), carried.end()).first - text.begin(), text.size() - 1);
            const QString set = m_server && info.CharsetNr != kBinaryCharset ? m_server->CharacterSet() : QStringLiteral("bytes");
            throw EConvertError(QStringLiteral("The character '%1' of the value of %2 has no place in the connection's "
                                               "character set %3: it would be stored as ?, so the value is not written.")
                                    .arg(text.mid(at, text.at(at).isHighSurrogate() ? 2 : 1), info.FieldName, set));
        }
        return bytes;
    };
    switch (field->DataType()) {
    case ftString: {
        // A memory table's sizes count characters.
        if (m_local && value.typeId() != QMetaType::QByteArray)
            return encodeText(info.Length > 0 ? value.toString().left(qsizetype(info.Length)) : value.toString());
        // Sent whole: the server keeps it, refuses it, or cuts it and says so, and what
        // it says reaches the user; a cut made here would be told to no one.
        return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : encodeText(value.toString());
    }
    case ftAutoInc:
        if (info.FieldType == mysqltype::kLongLong
            || (info.FieldType == mysqltype::kLong && (info.Flags & mysqlflag::kUnsigned))) {
            const QByteArray text = value.toString().toLatin1().trimmed();
            if (info.Flags & mysqlflag::kUnsigned)
                text.toULongLong(&ok);
            else
                text.toLongLong(&ok);
            if (!ok)
                notA("integer value", value.toString());
            return text;
        }
        [[fallthrough]];
    case ftSmallint:
    case ftInteger:
    case ftWord: {
        const qlonglong number = value.toLongLong(&ok);
        if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
            notA("integer value", value.toString());
        return QByteArray::number(number);
    }
    case ftLargeint:
        if (info.Flags & mysqlflag::kUnsigned) {
            const qulonglong number = value.toULongLong(&ok);
            if (!ok)
                notA("integer value", value.toString());
            return QByteArray::number(number);
        } else {
            const qlonglong number = value.toLongLong(&ok);
            if (!ok)
                notA("integer value", value.toString());
            return QByteArray::number(number);
        }
    case ftFloat: {
        const double number = value.typeId() == QMetaType::QString ? StrToFloatDot(value.toString()) : value.toDouble(&ok);
        if (!ok)
            notA("floating point value", value.toString());
        return FloatToStrDot(number).toLatin1();
    }
    case ftDate: {
        const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (!date.isValid())
            notA("date", value.toString());
        return date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    }
    case ftTime: {
        const QTime time = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!time.isValid())
            notA("time", value.toString());
        return time.toString(QStringLiteral("hh:mm:ss")).toLatin1();
    }
    case ftDateTime: {
        const QDateTime moment = value.toDateTime();
        if (!moment.isValid())
            notA("date and time", value.toString());
        const QString format
            = info.FieldType == mysqltype::kTimestamp ? QStringLiteral("yyyyMMddhhmmss") : QStringLiteral("yyyy-MM-dd hh:mm:ss");
        return moment.toString(format).toLatin1();
    }
    case ftBlob:
        return value.toByteArray();
    case ftMemo:
    case ftVariant:
        return encodeText(value.toString());
    default:
        return {};
    }
}

void TMySQLDatasetBase::storeValue(TField* field, TRecInfo& buffer, std::optional<QByteArrayView> value, bool patchStoredRow)
{
    const int column = field->FieldNo() - 1;
    const RowBlock current = buffer.row().isValid() ? RowBlock(buffer.row()) : RowBlock::nulls(FieldInfoCount());
    buffer.setRow(current.withValue(column, value));
    // An edited row changes in the local list at once; cancelling puts it back.
    if (patchStoredRow && State() == dsEdit && m_currentIndex >= 0 && m_currentIndex < StoredRowCount())
        m_records.replace(size_t(m_currentIndex), RowBlock(m_records.at(size_t(m_currentIndex))).withValue(column, value).view());
}

void TMySQLDatasetBase::SetFieldData(TField* field, const QVariant* buffer)
{
    TRecInfo* record = nullptr;
    if (!GetActiveRecBuf(record))
        return;
    if (field->IsCalculated()) {
        const size_t slot = size_t(field->Offset());
        if (slot < record->calcValues.size())
            record->calcValues[slot] = buffer ? *buffer : QVariant();
    } else {
        TFieldInfo* info = FieldInfoOf(field);
        if (!info)
            return;
        // Converted before anything changes, so a bad value leaves the record as it was.
        const std::optional<QByteArray> text = buffer ? std::optional<QByteArray>(textFor(field, *info, *buffer)) : std::nullopt;
        if (text && info->FieldType == mysqltype::kTimestamp)
            refuseTimestampOfTwoMoments(*info, *text);
        info->Modified = true;
        storeValue(field, *record, text ? std::optional<QByteArrayView>(*text) : std::nullopt);
    }
    const TDataSetState state = State();
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
        DataEvent(deFieldChange, field);
}

QByteArray TMySQLDatasetBase::GetBlobData(TField* field, TRecInfo* buffer)
{
    if (!buffer || buffer != ActiveBuffer() || field->IsCalculated())
        return {};
    return buffer->row().value(field->FieldNo() - 1).toByteArray();
}

void TMySQLDatasetBase::StoreEditedValue(TField* field, TRecInfo* buffer)
{
    if (!buffer || buffer != ActiveBuffer() || State() != dsEdit || m_currentIndex < 0 || m_currentIndex >= StoredRowCount())
        return;
    const int column = field->FieldNo() - 1;
    m_records.replace(size_t(m_currentIndex),
                      RowBlock(m_records.at(size_t(m_currentIndex))).withValue(column, buffer->row().valueOrNull(column)).view());
}

void TMySQLDatasetBase::SetBlobData(TField* field, TRecInfo* buffer, const QByteArray& value, bool patchStoredRow)
{
    if (!buffer || buffer != ActiveBuffer())
        return;
    if (State() == dsFilter)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    TFieldInfo* info = FieldInfoOf(field);
    if (!info)
        return;
    storeValue(field, *buffer, QByteArrayView(value), patchStoredRow);
    info->Modified = true;
}

std::unique_ptr<TStream> TMySQLDatasetBase::CreateBlobStream(TField* field, TBlobStreamMode mode)
{
    if (!field->IsBlob())
        throw EDatabaseError(QStringLiteral("Field '%1' is not a BLOB field").arg(field->FieldName()));
    return std::make_unique<TMySQLBlobStream>(field, mode);
}

int TMySQLDatasetBase::GetFieldStringType(const TField* field) const
{
    const TFieldInfo* info = FieldInfoOf(field);
    if (!info || field->IsCalculated())
        return stNone;
    if (info->FieldType == mysqltype::kSet)
        return stSet;
    if (info->FieldType == mysqltype::kEnum)
        return stEnum;
    return stNormal;
}

QString TMySQLDatasetBase::GetFieldStringValues(const TField* field) const
{
    const TFieldInfo* info = FieldInfoOf(field);
    return info ? info->Values : QString();
}

bool TMySQLDatasetBase::FieldTextContains(TField* field, const QString& text)
{
    // Members compared exactly as the server stores them: a _bin SET may hold 'a'
    // and 'A' apart, and an ENUM member may hold a comma. A SET's value is its
    // members joined by commas, which no SET member holds.
    if (field->IsNull())
        return false;
    const QString value = field->AsString();
    if (GetFieldStringType(field) != stSet)
        return value == text;
    return value.split(u',').contains(text);
}

} // namespace mysqlaccess
