#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace quarim {

// Grid data as delimited text. CSV quotes every value and doubles the quotes in
// it; tab text (files and the clipboard) quotes, the same way, only a value that
// holds a tab, a line break or a double quote. Reading undoes exactly that, so a
// value may carry delimiters and line breaks through a round trip.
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

QString QuoteValue(const QString& value, const Delimiters& d);
// The values joined, without a line break.
QString BuildLine(const QStringList& values, const Delimiters& d);
// The records of a text: a quoted value may hold delimiters and line breaks, ""
// inside it is one quote, and a value missing its closing quote keeps every
// character to the end. Lines end at CR, LF or CR LF; blank lines are skipped.
std::vector<QStringList> ParseRecords(const QString& text, const Delimiters& d);

} // namespace quarim
