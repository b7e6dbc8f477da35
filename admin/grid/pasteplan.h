#pragma once

#include "admin/grid/delimitedtext.h"
#include "admin/grid/transfercolumn.h"

#include <QString>
#include <QStringList>

#include <set>
#include <vector>

namespace mysqlaccess {
class TMySQLDatasetBase;
class TField;
} // namespace mysqlaccess

namespace quarim {

// A line of the pasted text in its order, beside the row it goes to: a record with
// the line it begins on, or a line that writes nothing.
struct PastedRecord {
    const QStringList* values;
    int line;
    bool refused = false; // said with its line and reason
    bool blank = false;   // a blank line of a text of several columns, counted
    bool written() const { return !refused && !blank; }
};

// What a paste of delimited text into a sheet will do, worked out before anything
// is written: the records read, whether the first line names the columns, the
// field each value goes to, the rows replaced, the records refused with their
// reasons, and the question the user answers before the writes. Its records point
// into the text it read, so it stays where it was made.
class PastePlan {
public:
    PastePlan(mysqlaccess::TMySQLDatasetBase& dataSet, const std::vector<TransferColumn>& columns,
              const std::set<int>& selectedRows, const QString& text, const Delimiters& d);
    PastePlan(const PastePlan&) = delete;
    PastePlan& operator=(const PastePlan&) = delete;

    // Nothing to paste: a closed sheet or a text without a record.
    bool Empty() const { return m_empty; }
    // Why the paste cannot go at all (no columns selected, rows gone), for an
    // information box; empty when it can.
    const QString& Refusal() const { return m_refusal; }
    // The question asked before anything is written: what goes where, and what is left out.
    const QString& Question() const { return m_question; }

    const ParsedText& Parsed() const { return m_parsed; }
    // 1 when the first line names the columns, else 0.
    size_t HeaderLines() const { return m_headerLines; }
    // The field each value of a record goes to (null: the value is left out).
    const std::vector<mysqlaccess::TField*>& Targets() const { return m_targets; }
    // The text's lines in their order, each beside the row it replaces while there are selected rows.
    const std::vector<PastedRecord>& Records() const { return m_records; }
    // The selected rows, replaced in their order; none: every record is appended.
    const std::vector<int>& Rows() const { return m_rows; }
    bool Replaces() const { return !m_rows.empty(); }
    const std::vector<RefusedRecord>& Refused() const { return m_refused; }
    // The refused records' lines and reasons, the first few of a long list.
    QString RefusalText() const;

private:
    void makeQuestion(bool headerColumns);

    bool m_empty = true;
    QString m_refusal;
    QString m_question;
    ParsedText m_parsed;
    size_t m_headerLines = 0;
    std::vector<mysqlaccess::TField*> m_targets;
    std::vector<PastedRecord> m_records;
    std::vector<int> m_rows;
    std::vector<RefusedRecord> m_refused;
};

} // namespace quarim
