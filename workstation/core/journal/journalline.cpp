/*
 * Builds and reads back the fixed-position lines of the daily journal file, and writes the SQL
 * that moves them into per-day tables. formatJournalLine makes each line in code page 1251 with a
 * single LF. parseJournalLine reads a line back by JournalLineLayout positions and checks the type
 * digit and both stamps with isValidStamp. A line that cannot go is rewritten by markJournalLine
 * with type 7 and its reason, so later parses report it as a marker and skip it.
 * dayTableOfUtcTime, journalCreateTableSql and journalInsertSql give a parsed line its table name,
 * create statement and insert.
 */
#include "workstation/core/journal/journalline.h"

#include "platform/codepage.h"
#include "platform/journaltext.h"

#include <QDate>
#include <QTime>

namespace workstation {

namespace {

using L = JournalLineLayout;

// Replaces the type digit, so parseJournalLine returns at the marker check and the line is never
// tried or marked again.
const QString kMarkerPrefix = QStringLiteral("7 ");
const QString kMarkerReason = QStringLiteral("   (!!!)Ошибка в строке: ");

} // namespace

// The head always fills JournalLineLayout::kContent characters: "3 " is 2, the UTC stamp 23 makes
// 25, a space 26 (kLocalTime), the local stamp 23 makes 49, and two spaces 51, where the text
// starts.
platform::JournalBytes formatJournalLine(int type, const QString& utcStamp, const QString& localStamp, const QString& text)
{
    // Every line of the journal is made here; what it quotes (a peer's or module's
    // name, a field of a telegram) never ends it.
    // A character 1251 has no place for is written as its escape, not as a '?'.
    const QString head
        = QString::number(type) + QLatin1Char(' ') + utcStamp + QLatin1Char(' ') + localStamp + QStringLiteral("  ");
    return (platform::JournalBytes(head, platform::CodePage::Cp1251) + platform::JournalBytes(text, platform::CodePage::Cp1251))
        .endLine(platform::LineEnd::Lf);
}

// The shape check runs first, so toInt below only ever sees digits; then QDate and QTime reject
// impossible moments such as "2026-02-29 ..." (2026 is not a leap year) or a minute of 60.
bool isValidStamp(const QString& stamp)
{
    // yyyy-MM-dd hh:mm:ss.zzz, digits where digits belong
    static const QString kShape = QStringLiteral("dddd-dd-dd dd:dd:dd.ddd");
    if (stamp.size() != kShape.size())
        return false;
    for (qsizetype i = 0; i < stamp.size(); ++i) {
        const bool digit = stamp[i] >= u'0' && stamp[i] <= u'9';
        // A 'd' in the shape needs a digit; any other position must hold exactly the shape's
        // separator.
        if (kShape[i] == u'd' ? !digit : stamp[i] != kShape[i])
            return false;
    }
    auto num = [&](qsizetype at, qsizetype n) { return QStringView(stamp).mid(at, n).toInt(); };
    // A year of 0000 gives false.
    return QDate(num(0, 4), num(5, 2), num(8, 2)).isValid() && num(0, 4) >= 1
        && QTime(num(11, 2), num(14, 2), num(17, 2), num(20, 3)).isValid();
}

// Checks run in order (type digit, marker, UTC stamp, local stamp); the first failure sets reason
// and returns, so content stays empty for any line that cannot go.
ParsedJournalLine parseJournalLine(const QString& line)
{
    ParsedJournalLine p;
    // An empty line gives a null QChar, which is below '0', so it gets the wrong-type reason.
    const QChar first = line.isEmpty() ? QChar() : line.front();
    if (first < u'0' || first > u'9') {
        p.reason = QStringLiteral("Предположительно неверно указан тип записи");
        return p;
    }
    p.type = first.unicode() - u'0';
    // A marker returns without a reason: uploadable() is false, yet the caller has nothing new to
    // mark.
    if (p.type == 7) {
        p.marker = true;
        return p;
    }
    // On a short line mid returns less or nothing, and isValidStamp then fails on the size.
    p.utcTime = line.mid(L::kUtcTime, L::kTimeLength);
    p.utcMs = line.mid(L::kUtcMs, L::kMsLength);
    p.localTime = line.mid(L::kLocalTime, L::kTimeLength);
    p.localMs = line.mid(L::kLocalMs, L::kMsLength);
    // The line itself holds a '.' at position 21 between the time and the milliseconds, so joining
    // with '.' rebuilds the 23-character stamp shape.
    if (!isValidStamp(p.utcTime + QLatin1Char('.') + p.utcMs)) {
        p.reason = QStringLiteral("Предположительно неверно указано абсолютное время");
        return p;
    }
    if (!isValidStamp(p.localTime + QLatin1Char('.') + p.localMs)) {
        p.reason = QStringLiteral("Предположительно неверно указано относительное время");
        return p;
    }
    p.content = line.mid(L::kContent);
    return p;
}

// Drops only the first character, so "x not a journal line" becomes "7  not a journal line"
// followed by the reason.
QString markJournalLine(const QString& line, const QString& reason)
{
    // The reason may quote the server, whose words never end the line.
    return kMarkerPrefix + line.mid(1) + kMarkerReason + platform::journalLineText(reason);
}

// "2026-03-05 06:15:02" gives "protocol_20260305".
QString dayTableOfUtcTime(const QString& utcTime)
{
    return QStringLiteral("protocol_") + utcTime.mid(0, 4) + utcTime.mid(5, 2) + utcTime.mid(8, 2);
}

QString journalCreateTableSql(const QString& table)
{
    // "if not exists" lets every upload issue this without failing on a table made earlier.
    return QStringLiteral("create table if not exists ") + table
        + QStringLiteral(" (id int not null auto_increment,"
                         " grinv_time timestamp not null, "
                         " grinv_mil_seconds char(4) not null default '0',"
                         " moscow_time timestamp not null, "
                         " moscow_mil_seconds char(4) not null default '0',"
                         " module_id int not null, "
                         " record_type int not null, "
                         " content char(255) not null, "
                         " primary key (id),"
                         " key ")
        + QLatin1String(kJournalOrderIndex) + QStringLiteral(" (") + QLatin1String(kJournalOrderColumns)
        + QStringLiteral("))"
                         " ENGINE=MyISAM comment='Комментарии'");
}

// Writes one row per kContentPiece characters, each with the same stamps, module and type; 300
// characters give rows of 255 and 45. The do-while still writes one row for empty content.
QString journalInsertSql(const QString& table, const ParsedJournalLine& line, int moduleId,
                         const std::function<QString(const QString&)>& escape)
{
    const QString head = QStringLiteral("('") + line.utcTime + QStringLiteral("','") + line.utcMs + QStringLiteral("','")
        + line.localTime + QStringLiteral("','") + line.localMs + QStringLiteral("',") + QString::number(moduleId)
        + QLatin1Char(',') + QString::number(line.type) + QStringLiteral(",'");
    QString sql = QStringLiteral("insert into ") + table
        + QStringLiteral(" (grinv_time, grinv_mil_seconds, moscow_time, moscow_mil_seconds, module_id, record_type,"
                         " content) values ");
    qsizetype at = 0;
    do {
        if (at > 0)
            sql += QLatin1Char(',');
        // Only the content pieces go through escape; the stamps passed isValidStamp and so hold
        // only digits and separators.
        sql += head + escape(line.content.mid(at, kContentPiece)) + QStringLiteral("')");
        at += kContentPiece;
    } while (at < line.content.size());
    return sql;
}

} // namespace workstation
