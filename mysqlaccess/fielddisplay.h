#pragma once

#include "mysqlaccess/dataset/dbtypes.h"

#include <QString>
#include <QVariant>

namespace mysqlaccess {

// How a grid shows and edits one field: number formats in the "0 # , ." syntax
// (empty: the plain value) and whether a text BLOB shows its text.
struct FieldDisplay {
    QString displayFormat;
    QString editFormat;
    bool showsText = false;
};

// A number in a format of the "0 # , ." syntax: '0' a digit always shown, '#' one
// shown when needed, ',' in the integer part groups thousands, '.' the decimal
// point, which stays '.'. An empty format gives the plain number.
QString FormatNumberPattern(const QString& format, double value);

// The value as a grid shows it under that display; an invalid value is NULL.
QString DisplayTextOf(TFieldType type, const FieldDisplay& display, const QVariant& value);

} // namespace mysqlaccess
