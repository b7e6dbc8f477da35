// A paste worked out before anything is written: which line is the header, where
// each value goes, which records are refused and why.
#include "admin/grid/pasteplan.h"

#include "mysqlaccess/mysqldataset.h"

#include <algorithm>

namespace quarim {

using namespace mysqlaccess;

namespace {

bool writable(const TField* field)
{
    return !field->ReadOnly() || (field->DataType() == ftAutoInc && field->FieldKind() == fkData);
}

// The field each value of a line goes to (null: the value is dropped). A header
// names the columns, and each value goes to the column it names, when that is one
// of the included ones; without a header the values fill the included columns that
// can be written, in grid order.
std::vector<TField*> pasteTargets(TMySQLDatasetBase& dataSet, const std::vector<const TransferColumn*>& columns,
                                  const QStringList* header)
{
    std::vector<TField*> targets;
    if (!header) {
        for (const TransferColumn* c : columns)
            if (TField* f = dataSet.FieldByName(c->fieldName); !f->ReadOnly())
                targets.push_back(f);
        return targets;
    }
    for (const QString& name : *header) {
        TField* target = nullptr;
        for (const TransferColumn* c : columns)
            if (c->fieldName.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                if (TField* f = dataSet.FieldByName(c->fieldName); writable(f))
                    target = f;
        targets.push_back(target);
    }
    // A column the header names twice takes the last value; the earlier is left out and named.
    for (size_t k = 0; k < targets.size(); ++k)
        if (targets[k] && std::find(targets.begin() + qsizetype(k) + 1, targets.end(), targets[k]) != targets.end())
            targets[k] = nullptr;
    return targets;
}

// A record with more values than there are columns for them (those the header
// names, else the target columns) is a record read wrongly: a value of it in a
// column would be its neighbour's. One with fewer leaves the rest alone. A refused
// record, here or by the reader, and a blank line after the header keep their
// places in the list, so that each record after them still goes to the row it
// stands beside: the lines one copies line up with the rows one selects.
std::vector<PastedRecord> fittingRecords(const ParsedText& parsed, size_t offset, size_t targetCount,
                                         std::vector<RefusedRecord>& refused)
{
    static const QStringList kNoValues;
    std::vector<PastedRecord> fitting;
    for (const RefusedRecord& unread : parsed.refused)
        fitting.push_back({&kNoValues, unread.line, true});
    const int headerLine = offset ? parsed.lines.front() : 0;
    for (const int blank : parsed.blankLines)
        if (blank > headerLine)
            fitting.push_back({&kNoValues, blank, false, true});
    const qsizetype columns = offset ? parsed.records.front().size() : qsizetype(targetCount);
    for (size_t i = offset; i < parsed.records.size(); ++i) {
        const QStringList& values = parsed.records[i];
        if (values.size() > columns) {
            refused.push_back({parsed.lines[i],
                               QStringLiteral("it has %1 values for %2 columns%3")
                                   .arg(values.size())
                                   .arg(columns)
                                   .arg(offset ? QStringLiteral(" named by the first line") : QString())});
            fitting.push_back({&kNoValues, parsed.lines[i], true});
        } else {
            fitting.push_back({&values, parsed.lines[i]});
        }
    }
    std::stable_sort(fitting.begin(), fitting.end(),
                     [](const PastedRecord& a, const PastedRecord& b) { return a.line < b.line; });
    std::sort(refused.begin(), refused.end(), [](const RefusedRecord& a, const RefusedRecord& b) { return a.line < b.line; });
    return fitting;
}

bool isTimestamp(TMySQLDatasetBase& dataSet, const TField* field)
{
    const TFieldInfo* info = field ? dataSet.FieldInfoOf(field) : nullptr;
    return info && info->FieldType == mysqltype::kTimestamp;
}

// A TIMESTAMP text the session's zone shows for two moments would be stored as the
// first, whichever the text came from: a record that would write one is refused
// with its line. A replaced row that holds that very text keeps its own moment:
// the value is not written (UnwrittenMoments).
void refuseMomentsOfTwo(TMySQLDatasetBase& dataSet, std::vector<PastedRecord>& pasted, const std::vector<TField*>& targets,
                        const std::vector<int>& rows, const QSet<QString>& twoMoments, std::vector<RefusedRecord>& refused)
{
    if (twoMoments.isEmpty())
        return;
    for (size_t i = 0; i < pasted.size(); ++i) {
        if (!pasted[i].written())
            continue;
        const QStringList& values = *pasted[i].values;
        for (size_t k = 0; k < targets.size() && k < size_t(values.size()); ++k) {
            const QString& text = values[qsizetype(k)];
            if (!isTimestamp(dataSet, targets[k]) || !twoMoments.contains(text.trimmed()))
                continue;
            if (i < rows.size() && dataSet.RowText(rows[i], targets[k]).toString() == text.trimmed())
                continue;
            refused.push_back({pasted[i].line,
                               QStringLiteral("its %1 %2 stands for two moments in the session's time "
                                              "zone (the hour the clocks go back), and the text cannot say "
                                              "which")
                                   .arg(targets[k]->FieldName(), text.trimmed())});
            pasted[i].refused = true;
            break;
        }
    }
    std::sort(refused.begin(), refused.end(), [](const RefusedRecord& a, const RefusedRecord& b) { return a.line < b.line; });
}

// The TIMESTAMP values of the records that stand for two moments in the session's zone.
QSet<QString> momentsOfTwo(TMySQLDatasetBase& dataSet, const std::vector<PastedRecord>& pasted,
                           const std::vector<TField*>& targets)
{
    QStringList texts;
    for (const PastedRecord& record : pasted)
        for (size_t k = 0; k < targets.size() && k < size_t(record.values->size()); ++k)
            if (isTimestamp(dataSet, targets[k]))
                texts << record.values->at(qsizetype(k));
    return dataSet.TimestampTextsOfTwoMoments(texts);
}

// How the text's lines meet the selected rows, when they are not one for one: the
// records beyond them are appended, never dropped; the rows beyond the lines stay.
QString lineUpText(const std::vector<PastedRecord>& pasted, size_t selectedRows)
{
    if (pasted.size() < selectedRows)
        return QStringLiteral("\n\nThe text holds lines for %1 of the %2 selected rows; the others are left as they are.")
            .arg(pasted.size())
            .arg(selectedRows);
    const auto surplus = std::count_if(pasted.begin() + qsizetype(selectedRows), pasted.end(),
                                       [](const PastedRecord& r) { return r.written(); });
    if (surplus == 0)
        return {};
    return QStringLiteral("\n\nThe text holds %1 more rows than the %2 selected; they are appended as new rows.")
        .arg(surplus)
        .arg(selectedRows);
}

} // namespace

PastePlan::PastePlan(TMySQLDatasetBase& dataSet, const std::vector<TransferColumn>& columns, const std::set<int>& selectedRows,
                     const QString& text, const Delimiters& d)
{
    if (!dataSet.Active())
        return;
    m_parsed = ParseRecords(text, d);
    const std::vector<QStringList>& records = m_parsed.records;
    if (records.empty() && m_parsed.refused.empty())
        return;
    m_empty = false;
    const bool anySelected = std::any_of(columns.begin(), columns.end(), [](const TransferColumn& c) { return c.selected; });
    // A first line that names a field is the header; a record refused before it
    // leaves the text without one.
    const bool firstRecordOpensText
        = !records.empty() && (m_parsed.refused.empty() || m_parsed.lines.front() < m_parsed.refused.front().line);
    m_headerLines = firstRecordOpensText && dataSet.FindField(records.front().value(0)) ? 1 : 0;
    const bool replace = !selectedRows.empty();
    // A selected row past the sheet's (deleted since it was selected) is no row to
    // move to: the line would go to whichever row is current.
    if (replace && *selectedRows.rbegin() >= dataSet.StoredRowCount()) {
        m_refusal = QStringLiteral("Selected rows are no longer in the sheet.  Select rows again and try again.");
        return;
    }
    m_targets = pasteTargets(dataSet, IncludedColumns(columns), m_headerLines ? &records.front() : nullptr);
    // An empty table has no rows to select; its columns are those the header names.
    const bool headerColumns = !replace && !anySelected && m_headerLines == 1 && dataSet.IsEmpty()
        && std::any_of(m_targets.begin(), m_targets.end(), [](const TField* f) { return f != nullptr; });
    if (!replace && !anySelected && !headerColumns) {
        m_refusal = QStringLiteral("No columns selected.  Select columns and try again.");
        return;
    }
    m_refused = m_parsed.refused;
    m_records = fittingRecords(m_parsed, m_headerLines, m_targets.size(), m_refused);
    m_rows.assign(selectedRows.begin(), selectedRows.end());
    refuseMomentsOfTwo(dataSet, m_records, m_targets, m_rows, momentsOfTwo(dataSet, m_records, m_targets), m_refused);
    makeQuestion(headerColumns);
}

void PastePlan::makeQuestion(bool headerColumns)
{
    if (Replaces()) {
        m_question = QStringLiteral("Replace data in selected rows/columns.") + lineUpText(m_records, m_rows.size());
    } else if (headerColumns) {
        QStringList names;
        for (const TField* target : m_targets)
            if (target)
                names << target->FieldName();
        m_question
            = QStringLiteral("Append data into the columns the first line names: %1.").arg(names.join(QStringLiteral(", ")));
    } else {
        m_question = QStringLiteral("Append data into selected columns.");
    }
    // What cannot be read, or is left out, is said before anything is written. A
    // blank line before the header or beyond the selection keeps no row as it is.
    const auto besideRows = m_records.begin() + qsizetype(std::min(m_rows.size(), m_records.size()));
    const bool blankBesideRow = std::any_of(m_records.begin(), besideRows, [](const PastedRecord& r) { return r.blank; });
    if (!m_parsed.blankLines.empty())
        m_question
            += QStringLiteral("\n\nBlank lines of the text are left out: %1%2.")
                   .arg(m_parsed.blankLines.size())
                   .arg(blankBesideRow ? QStringLiteral("; a selected row one stands beside is left as it is") : QString());
    if (!m_refused.empty())
        m_question += QStringLiteral("\n\nRecords of the text that cannot be read are left out:") + RefusalText();
}

QString PastePlan::RefusalText() const
{
    constexpr size_t kShown = 10;
    QString text;
    for (size_t i = 0; i < m_refused.size() && i < kShown; ++i)
        text += QStringLiteral("\nLine %1 refused: %2.").arg(m_refused[i].line).arg(m_refused[i].reason);
    if (m_refused.size() > kShown)
        text += QStringLiteral("\n... and %1 more lines refused.").arg(m_refused.size() - kShown);
    return text;
}

} // namespace quarim
