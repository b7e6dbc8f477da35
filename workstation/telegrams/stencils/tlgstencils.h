#pragma once

#include "workstation/telegrams/record/tlgrecord.h"

#include <QString>
#include <QStringList>

namespace workstation {

// "07" for 7: day, month and time parts of telegram texts.
QString TwoDigits(int value);

// ReplaceStencilKey: when `key` stands at p (0-based) in `text`, puts `value` in its
// place (with one blank after it in blank mode when another key follows at once,
// outside run mode), moves p past what was inserted and records the section
// (start counted from 1): a run section stretches from its first key to the end
// of this value. Returns 1 when replaced, else 0.
int ReplaceStencilKey(const QString& key, QString& text, int& p, const QString& value, int& start, int& length, bool run,
                      bool blank);

// The entry form's values a file stencil is filled with.
struct TlgStencilValues {
    QString category; // the category's short name
    QString index;
    QString cashNumber;
    QString fromTown;
    QString fromIndex;
    int outNumber = 0;
    QString words; // word count text as the headline shows it
    int day = 0;   // office date
    int month = 0;
    QString hours; // office time, two digits
    QString minutes;
    QString headline;
    QString so;
    QString country; // empty for the home region
    QString town;
    QString os;
    QString province;
    QString district;
    QString address;
    QString res;
    QString sign;
    QStringList memoLines;
    bool international = false;
};

struct BuiltTlgText {
    QString text; // upper case
    QString hex;  // ToSqlHex of the text in code page 1251
};

// Fills the stencil, recording the sections in `sections` (the title always, the
// cash number for an international telegram, are cleared first; a section whose
// key the stencil lacks keeps its value).
BuiltTlgText BuildTlgText(const QString& stencil, const TlgStencilValues& values, TlgSections& sections);

// The values of a headline stencil's keys.
struct HeadlineStencilValues {
    QString fromTown;
    QString cashNumber;
    QString words;
    int day = 0;
    int month = 0;
    QString hours;
    QString minutes;
};
// Fills a headline stencil: no sections, no blanks inserted.
QString FillHeadlineStencil(const QString& stencil, const HeadlineStencilValues& values);

// The memo's text as stored: trailing empty lines dropped, lines joined with CR LF.
QString MemoText(const QStringList& lines);

inline constexpr int kMemoLineWidth = 69;
// Splits every line longer than 69 characters after its last blank within the
// first 69 columns (a blank in column 1 does not count), else after column 69.
QStringList WrapMemoLines(const QStringList& lines);

} // namespace workstation
