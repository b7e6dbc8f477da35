/*
 * Stores a report template as a small line-based UTF-8 text and reads it back. SaveToFile writes
 * ToText's output through a replacing, owner-only file write. LoadFromFile reads a size-bounded
 * file, insists on valid UTF-8 and hands the text to FromText. Both set FileName and clear
 * Modified only after they succeed; any failure throws std::runtime_error carrying the text to
 * show.
 */
#include "admin/shell/reports/reporttemplate.h"

#include "mysqlaccess/utils/backslashtext.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/textencoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace quarim {

namespace {

const QByteArray kTemplateHeader = "QUARIM REPORT 1";
const QString kTitleKey = QStringLiteral("Title");
const QString kColumnKey = QStringLiteral("Column");
const QString kSqlKey = QStringLiteral("SQL");

} // namespace

void TReportTemplate::Clear()
{
    Title.clear();
    SQL.clear();
    Columns.clear();
    FileName.clear();
    Modified = false;
}

void TReportTemplate::LoadFromFile(const QString& fileName)
{
    // A report template is a small text; anything else is refused before it is read.
    constexpr qint64 kMaxTemplateFile = qint64(16) << 20;
    // The bound is 16 MiB (16 shifted left by 20 bits); a missing file and other read failures get
    // separate messages.
    const platform::SmallFileRead read = platform::readSmallFile(fileName, kMaxTemplateFile);
    if (read.missing)
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\".").arg(fileName).toStdString());
    if (!read.ok())
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, read.error).toStdString());
    const platform::DecodedText text = platform::decodeUtf8File(read.content);
    if (!text.ok())
        throw std::runtime_error(QStringLiteral("Cannot read file \"%1\": %2.").arg(fileName, text.fault()).toStdString());
    if (!FromText(text.text.toUtf8()))
        throw std::runtime_error(QStringLiteral("\"%1\" is not a report template.").arg(fileName).toStdString());
    // Reached only on success, so a failed load leaves FileName and Modified as they were.
    FileName = fileName;
    Modified = false;
}

void TReportTemplate::SaveToFile(const QString& fileName)
{
    // Its SQL is typed SQL: the owner's alone.
    if (const platform::Outcome saved = platform::replaceFile(fileName, ToText(), platform::kOwnerOnlyFile); !saved)
        throw std::runtime_error(saved.text(QStringLiteral("Cannot create file"), fileName).toStdString());
    FileName = fileName;
    Modified = false;
}

QByteArray TReportTemplate::ToText() const
{
    QStringList lines{QString::fromLatin1(kTemplateHeader)};
    lines << kTitleKey + QLatin1Char('=') + mysqlaccess::BackslashEscaped(Title);
    for (const TReportColumn& column : Columns)
        lines << kColumnKey + QLatin1Char('=') + mysqlaccess::BackslashEscaped(column.FieldName) + QLatin1Char('\t')
                + QString::number(column.WidthMm) + QLatin1Char('\t') + mysqlaccess::BackslashEscaped(column.Caption);
    for (const QString& line : SQL)
        lines << kSqlKey + QLatin1Char('=') + mysqlaccess::BackslashEscaped(line);
    // Lines are joined by "\n" and the text ends in one; a template with no columns and no SQL is
    // just the header line and the "Title=" line.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool TReportTemplate::FromText(const QByteArray& text)
{
    QList<QByteArray> raw = text.split('\n');
    // The header is compared after trimming, so a CR at its end is accepted; an empty text splits
    // into one empty line and is refused.
    if (raw.isEmpty() || raw.first().trimmed() != kTemplateHeader)
        return false;
    QString title;
    QStringList sql;
    std::vector<TReportColumn> columns;
    for (qsizetype i = 1; i < raw.size(); ++i) {
        QByteArray bytes = raw.at(i);
        // A CR left by CRLF line ends is cut, and blank lines are skipped.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.isEmpty())
            continue;
        const QString line = QString::fromUtf8(bytes);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            return false;
        // The key ends at the first "=", so values may hold further "=" signs.
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == kTitleKey) {
            title = mysqlaccess::BackslashUnescaped(value);
        } else if (key == kSqlKey) {
            sql << mysqlaccess::BackslashUnescaped(value);
        } else if (key == kColumnKey) {
            // Escaped values hold no tab, so the first two tabs end field and width.
            const QStringList parts = value.split(QLatin1Char('\t'));
            // A column needs exactly three tab-separated parts and an integer width from 0 to
            // kMaxColumnWidthMm, or the whole text is refused.
            if (parts.size() != 3)
                return false;
            bool ok = false;
            const int width = parts.at(1).toInt(&ok);
            if (!ok || width < 0 || width > kMaxColumnWidthMm)
                return false;
            columns.push_back(
                {mysqlaccess::BackslashUnescaped(parts.at(0)), mysqlaccess::BackslashUnescaped(parts.at(2)), width});
        } else {
            return false;
        }
    }
    // Members are assigned only here, after every line has passed, so a refused text leaves the
    // template untouched; a text without a Title line clears the title.
    Title = title;
    SQL = sql;
    Columns = std::move(columns);
    return true;
}

} // namespace quarim
