#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vorlink {

inline constexpr qsizetype kMinEditorCharacters = 17;
inline constexpr qsizetype kMaxEditorCharacters = 4999;
inline constexpr int kIndexDigits = 6;
inline constexpr qsizetype kEditorLineWidth = 63;

// The three texts of the editor as the page holds them.
struct EditorTexts {
    QString text;
    QString cipherView;
    QString signature;
};

struct EditorState {
    bool sendEnabled = false;
    // Empty when the category is a "К" one: the count then stays as it is.
    std::optional<int> wordCount;
};

// Whether the index field starts with six digits.
bool IndexHasSixDigits(const QString& index);
EditorState EditorStateOf(const EditorTexts& texts, const QString& category, const QString& index);
// "dd/mm hhnn=".
QString EditorDateField(const QString& dateDdMm, const QString& clockHhnn);
// A line longer than 63 characters split at its last blank (or at 63 without
// one): the shortened line and the rest; nothing for a line that fits.
std::optional<QStringList> WrapEditorLine(const QString& line);

} // namespace vorlink
