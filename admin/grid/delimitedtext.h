#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace quarim {

// Grid data as delimited text that reads back to the same values, NULL included.
// CSV quotes every value and doubles the quotes in it; NULL is an empty field with
// no quotes, so '' ("") and NULL stay apart. Tab text (files and the clipboard) has
// no quote character: a double quote is an ordinary character anywhere, and a
// backslash, tab, line feed, carriage return and NUL inside a value are written as
// \\ \t \n \r \0; NULL is \N. Reading undoes exactly that. In both, a null QString
// stands for NULL.
enum class TextFormat { Csv, Tab };

// The data sheet's file types, as its export and import dialogs list them.
inline const QString kDataSheetFileFilter = QStringLiteral("CSV files (*.csv)|*.CSV|Tab delimited files (*.txt)|*.TXT");
// The text of the type chosen in those dialogs (counted from 1): the second is tab text.
TextFormat DataSheetFileFormat(int filterIndex);

struct Delimiters {
    QChar delimiter;
    bool quoteAll = false;
    static Delimiters of(TextFormat format);
};

// A value as written; a null QString is NULL.
QString QuoteValue(const QString& value, const Delimiters& d);
// The values joined, without a line break.
QString BuildLine(const QStringList& values, const Delimiters& d);
// The records of a text, NULLs as null QStrings. CSV: a quoted value may hold
// delimiters and line breaks and "" inside it is one quote; its closing quote is
// followed by a delimiter, a line break or the end. A record that breaks this (a
// quote never closed, text after a closing quote, a quote inside a value that does
// not begin with one) is refused whole with the line it begins on, and reading goes
// on at the next line, so that no value takes in a neighbour's. Lines end at CR LF,
// CR or LF, the last one's break included or not. A blank line is a record of one
// value (a NULL in CSV, '' in tab text, as one-column rows are written) in a text
// whose records hold one value; in any other it is no record, and its line is kept
// so that a reader placing records beside rows can keep its place.
struct RefusedRecord {
    int line = 0; // counted from 1
    QString reason;
};
struct ParsedText {
    std::vector<QStringList> records;
    std::vector<int> lines; // the line each record begins on, counted from 1
    std::vector<RefusedRecord> refused;
    std::vector<int> blankLines; // the blank lines that are no record, counted from 1
};
ParsedText ParseRecords(const QString& text, const Delimiters& d);

} // namespace quarim
