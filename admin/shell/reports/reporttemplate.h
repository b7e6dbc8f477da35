#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace quarim {

// One printed column: the result field it shows, its heading and its width.
struct TReportColumn {
    QString FieldName;
    QString Caption;
    int WidthMm = 0;

    bool operator==(const TReportColumn&) const = default;
};

// A report template (".rtm"): a title, the SQL whose rows it prints and the
// columns. Kept as a small line-based text of our own; see ToText.
class TReportTemplate {
public:
    // The page every report prints on: A4 landscape with 6.35 mm margins.
    static constexpr double kMarginMm = 6.35;
    static constexpr int kDefaultColumnWidthMm = 30;
    // The widest column a template file may give (0 prints one millimetre wide).
    static constexpr int kMaxColumnWidthMm = 1000;

    QString Title;
    QStringList SQL;
    std::vector<TReportColumn> Columns;
    QString FileName;
    bool Modified = false;

    // An empty template with no file.
    void Clear();
    // A file that cannot be read or written, or holds no template, raises
    // std::runtime_error with the text to show.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName);

    // "QUARIM REPORT 1", then "Title=", "Column=" (field, width, caption separated by
    // tabs) and "SQL=" lines; \ t r n in values are escaped with a backslash.
    QByteArray ToText() const;
    // False (template untouched) when the text is no report template.
    bool FromText(const QByteArray& text);
};

} // namespace quarim
