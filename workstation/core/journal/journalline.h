#pragma once

#include "platform/journaltext.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace workstation {

// The fixed-position form of a daily-file line and the statements that move it
// into a day table.

// Character positions (0-based) of a line: "T UUUUUUUUUUUUUUUUUUU.mmm LLLLLLLLLLLLLLLLLLL.mmm  text".
struct JournalLineLayout {
    static constexpr qsizetype kUtcTime = 2, kUtcMs = 22, kLocalTime = 26, kLocalMs = 46, kContent = 51;
    static constexpr qsizetype kTimeLength = 19, kMsLength = 3;
};

// Longer texts go into several rows of this many characters.
constexpr qsizetype kContentPiece = 255;

// One line of the daily file in code page 1251: type, UTC and local stamps, the
// text with its control characters as escapes, and a single LF.
platform::JournalBytes formatJournalLine(int type, const QString& utcStamp, const QString& localStamp, const QString& text);

struct ParsedJournalLine {
    bool marker = false; // already marked as not uploadable
    QString reason;      // why it cannot be uploaded; empty when it can
    int type = 0;
    QString utcTime, utcMs, localTime, localMs, content;
    bool uploadable() const { return !marker && reason.isEmpty(); }
};
ParsedJournalLine parseJournalLine(const QString& line);

// "7 " + the line without its type + the reason, kept in the file.
QString markJournalLine(const QString& line, const QString& reason);

// "protocol_YYYYMMDD" of a "YYYY-MM-DD..." UTC time.
QString dayTableOfUtcTime(const QString& utcTime);
// A day table with its index in the viewer's order (UTC stamp, then id).
QString journalCreateTableSql(const QString& table);
inline constexpr char kJournalOrderIndex[] = "grinv_order";
inline constexpr char kJournalOrderColumns[] = "grinv_time, grinv_mil_seconds, id";
// escape: the connection's own escaping of a text between single quotes.
QString journalInsertSql(const QString& table, const ParsedJournalLine& line, int moduleId,
                         const std::function<QString(const QString&)>& escape);

// A "YYYY-MM-DD hh:mm:ss.zzz" text that is a real moment.
bool isValidStamp(const QString& stamp);

} // namespace workstation
