#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vorlink {

// What the editor page holds when a telegram is built from it.
struct EditorFields {
    QString category;
    QString net = QStringLiteral("01");
    QString index;
    // The schema field stands in for the index for some categories.
    bool indexVisible = true;
    QString schema = QStringLiteral("000");
    bool fromUse = false;
    QString from;
    QString words = QStringLiteral("0");
    QString fromData;
    QString text;
    bool cipherMode = false;
    QByteArray cipherBlock; // code page 866, register markers kept
    QString signature;
};

// The values the automatic replacement puts in for "[", "{" and "}".
struct EditorReplacements {
    bool enabled = false;
    int editNumber = 0;
    QString dateDdMm;
    QString clockHhnn;
};

// The telegram as it is filed: the wide lines (Unicode files) and the same
// telegram in code page 1251 (8-bit files).
struct EditorTelegram {
    QStringList lines;
    QByteArray text;
    // The first typed character code page 1251 has no place for, named with its
    // line ("?" stands for it in text); empty where every character fits.
    QString unfit;
};

// The cipher block goes out in whole up to this size; the rest is dropped.
inline constexpr qsizetype kMaxFiledCipherBlock = 5119;
// A final "-" asks the centre for this many line feeds after the text.
inline constexpr int kLineFeedsAfterDash = 5;

QString EditorHeader(const EditorFields& fields);
// "$" makes the next character literal; "[" becomes the next editor number,
// "{" the date dd/mm and "}" the clock hhnn. The last character is left alone.
QString ReplaceEditorMarks(const QString& text, const EditorReplacements& replacements);
// Typed text in code page 1251; the first character it has no place for is named
// in unfit (unless one is there already), counting lines after linesBefore.
QByteArray AnsiOfTyped(const QString& text, QString& unfit, qsizetype linesBefore = 0);
EditorTelegram BuildEditorTelegram(const EditorFields& fields, const EditorReplacements& replacements);

// The lines of a memo's text; an empty text has none.
QStringList memoLines(const QString& text);

} // namespace vorlink
