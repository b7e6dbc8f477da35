#pragma once

#include "mysqlaccess/dataset/dbtypes.h"
#include "mysqlaccess/utils/formatdatetime.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace mysqlaccess {

// How a grid shows and edits one field: number formats in the "0 # , ." syntax
// (empty: the plain value), whether a text BLOB shows its text, and the program's
// date and time formats (FormatDateTime's codes; empty: as the server writes them).
// Edits always start from the server's text.
struct FieldDisplay {
    QString displayFormat;
    QString editFormat;
    bool showsText = false;
    QString dateFormat;
    QString timeFormat;
    TFormatSettings moments;

    // Whether a value of this type shows otherwise than as its exact text.
    bool Formats(TFieldType type) const;
};

// A number in a format of the "0 # , ." syntax: '0' a digit always shown, '#' one
// shown when needed, ',' in the integer part groups thousands, '.' the decimal
// point, which stays '.'. An empty format gives the plain number.
QString FormatNumberPattern(const QString& format, double value);
// The same for a number's exact decimal text ("-12.50"), digit by digit, rounded half
// away from zero; none for a text that is no plain decimal (an exponent, say).
std::optional<QString> FormatDecimalPattern(const QString& format, const QString& exact);

// The value as a grid shows it under that display; an invalid value is NULL. A date
// or time the formats cannot show (a zero date, a TIME past a day) shows its exact
// text.
QString DisplayTextOf(TFieldType type, const FieldDisplay& display, const QVariant& value, const QVariant& exactText = {});

// Bytes as the grids show and type them and the text transfers carry them: "0x"
// and two hex digits per byte, so no byte can break a line or a display.
QString HexText(QByteArrayView bytes);
// The bytes of such a text (either case, "0x" alone is no bytes); none for any
// other text.
std::optional<QByteArray> BytesOfHexText(const QString& text);
// The bytes a text typed or read from a file stands for in a bytes column: "0x" and
// hex digits as those bytes, any other text as its UTF-8 bytes (what a client of a
// UTF-8 connection sends), never a conversion that loses a character.
QByteArray BytesOfTypedText(const QString& text);
// The bytes of a BIT(width) column for a typed text: a decimal number that fits the
// width, as the column's bytes most significant first, or "0x" and hex digits. None
// for any other text: its characters' codes are no number the user meant.
std::optional<QByteArray> BitBytesOfTypedText(const QString& text, quint32 width);

} // namespace mysqlaccess
