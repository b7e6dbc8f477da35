#include "admin/grid/datasheettransfer.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/fielddisplay.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "platform/uiservice.h"

#include <algorithm>
#include <utility>

namespace quarim {

using namespace mysqlaccess;

namespace {

// Freezes the dataset's controls and puts the cursor back where it was.
class KeptPosition {
public:
    explicit KeptPosition(TMySQLDatasetBase& dataSet)
        : m_dataSet(dataSet)
        , m_bookmark(dataSet.GetBookmark())
    {
        m_dataSet.DisableControls();
    }
    ~KeptPosition()
    {
        try {
            if (m_dataSet.Active() && !m_bookmark.isEmpty() && m_dataSet.BookmarkValid(m_bookmark))
                m_dataSet.GotoBookmark(m_bookmark);
        } catch (const Exception&) {
        }
        m_dataSet.EnableControls();
    }
    KeptPosition(const KeptPosition&) = delete;
    KeptPosition& operator=(const KeptPosition&) = delete;

private:
    TMySQLDatasetBase& m_dataSet;
    TBookmark m_bookmark;
};

// The progress bar, shown for the whole transfer and hidden however it ends.
class ShownProgress {
public:
    ShownProgress(const DataSheetTransfer& transfer, int steps)
        : m_transfer(transfer)
    {
        if (m_transfer.ProgressStart)
            m_transfer.ProgressStart(steps);
    }
    ~ShownProgress()
    {
        if (m_transfer.ProgressEnd)
            m_transfer.ProgressEnd();
    }
    ShownProgress(const ShownProgress&) = delete;
    ShownProgress& operator=(const ShownProgress&) = delete;

private:
    const DataSheetTransfer& m_transfer;
};

std::vector<const TransferColumn*> included(const std::vector<TransferColumn>& columns)
{
    bool anySelected = false;
    for (const TransferColumn& c : columns)
        anySelected = anySelected || c.selected;
    std::vector<const TransferColumn*> out;
    for (const TransferColumn& c : columns)
        if (c.visible && (!anySelected || c.selected))
            out.push_back(&c);
    return out;
}

// A field's value as the text files and the clipboard carry: NULL a null QString,
// bytes as 0x and two hex digits each, any other value its exact text.
QString transferText(TMySQLDatasetBase& dataSet, TField* field)
{
    if (field->IsNull())
        return {};
    if (dataSet.IsBinaryField(field))
        return HexText(field->AsBytes());
    const QString text = field->AsString();
    return text.isNull() ? QStringLiteral("") : text;
}

void writeTransferText(TMySQLDatasetBase& dataSet, TField* field, const QString& text)
{
    if (text.isNull()) {
        field->Clear();
        return;
    }
    if (dataSet.IsBinaryField(field)) {
        dataSet.SetTypedBytes(field, text);
        return;
    }
    field->SetAsString(text);
}

bool sameAsShown(TMySQLDatasetBase& dataSet, TField* field, const QString& text)
{
    const QString shown = transferText(dataSet, field);
    return shown.isNull() == text.isNull() && shown == text;
}

// A pasted copy keeps its ids: an auto-increment key takes the value pasted for it
// while the paste runs, though the grid never lets it be typed.
class WritableKeys {
public:
    explicit WritableKeys(const std::vector<TField*>& targets)
    {
        for (TField* field : targets)
            if (field && field->DataType() == ftAutoInc && field->FieldKind() == fkData && field->ReadOnly()) {
                field->SetReadOnly(false);
                m_lifted.push_back(field);
            }
    }
    ~WritableKeys()
    {
        for (TField* field : m_lifted)
            field->SetReadOnly(true);
    }
    WritableKeys(const WritableKeys&) = delete;
    WritableKeys& operator=(const WritableKeys&) = delete;

private:
    std::vector<TField*> m_lifted;
};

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

struct PasteCounts {
    int added = 0;
    int replaced = 0;
    int skipped = 0;
};

// The rows whose values the server changed as it stored them (out of strict mode),
// and those that could not be read back after, counted for the summary in place of
// a box for each.
class ChangedRows {
public:
    explicit ChangedRows(TMySQLDatasetBase& dataSet)
        : m_dataSet(dataSet)
        , m_before(std::exchange(dataSet.OnServerChanges, {}))
        , m_notReadBefore(std::exchange(dataSet.OnRowNotReadBack, {}))
    {
        m_dataSet.OnServerChanges = [this](const ServerChanges& changes) {
            ++m_rows;
            if (m_first.isEmpty())
                m_first = changes.first;
        };
        m_dataSet.OnRowNotReadBack = [this](const QString& reason) {
            if (m_notReadBack++ == 0)
                m_firstNotRead = reason;
        };
    }
    ~ChangedRows()
    {
        m_dataSet.OnServerChanges = std::move(m_before);
        m_dataSet.OnRowNotReadBack = std::move(m_notReadBefore);
    }
    ChangedRows(const ChangedRows&) = delete;
    ChangedRows& operator=(const ChangedRows&) = delete;

    // Empty when the server changed nothing.
    QString text() const
    {
        QString text;
        if (m_rows > 0)
            text = QStringLiteral("\nRows whose values the server changed as they were stored: %1.").arg(m_rows);
        if (m_rows > 0 && !m_first.isEmpty())
            text += QStringLiteral(" The first warning: %1").arg(m_first);
        if (m_notReadBack > 0)
            text += QStringLiteral("\nRows shown as typed, as they cannot be read back: %1. The first: %2.")
                        .arg(m_notReadBack)
                        .arg(m_firstNotRead);
        return text;
    }

private:
    TMySQLDatasetBase& m_dataSet;
    std::function<void(const ServerChanges&)> m_before;
    std::function<void(const QString&)> m_notReadBefore;
    int m_rows = 0;
    QString m_first;
    int m_notReadBack = 0;
    QString m_firstNotRead;
};

// The record a failure names: its number among the text's records, the line it begins
// on, and its key: a replaced row's as the table holds it, a new row's as the text
// gives it.
QString recordName(TMySQLDatasetBase& dataSet, size_t index, int line, bool replacing, const std::vector<TField*>& targets,
                   const QStringList& values)
{
    constexpr qsizetype kShownKeyCharacters = 80;
    const auto shown = [](QString value) {
        return value.size() > kShownKeyCharacters ? value.left(kShownKeyCharacters) + QChar(0x2026) : value;
    };
    QStringList key;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField* field = dataSet.Fields(i);
        const TFieldInfo* info = dataSet.FieldInfoOf(field);
        if (!info || !(info->Flags & mysqlflag::kPriKey))
            continue;
        if (replacing) {
            key << field->FieldName() + QLatin1Char('=')
                    + (field->IsNull()                    ? QStringLiteral("NULL")
                           : dataSet.IsBinaryField(field) ? HexText(field->AsBytes())
                                                          : shown(field->AsString()));
            continue;
        }
        const auto at = std::find(targets.begin(), targets.end(), field);
        if (at != targets.end() && at - targets.begin() < values.size())
            key << field->FieldName() + QLatin1Char('=') + shown(values[at - targets.begin()]);
    }
    QString name = QStringLiteral("Record %1 (line %2").arg(index + 1).arg(line);
    if (!key.isEmpty())
        name += QStringLiteral(", ") + key.join(QStringLiteral(", "));
    return name + QLatin1Char(')');
}

// The lines of a text in their order, each beside the row it goes to: a record
// with the line it begins on, or a line that writes nothing.
struct PastedRecord {
    const QStringList* values;
    int line;
    bool refused = false; // said with its line and reason
    bool blank = false;   // a blank line of a text of several columns, counted
    bool written() const { return !refused && !blank; }
};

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

// Each refused record's line and reason, the first few of a long list.
QString refusalText(const std::vector<RefusedRecord>& refused)
{
    constexpr size_t kShown = 10;
    QString text;
    for (size_t i = 0; i < refused.size() && i < kShown; ++i)
        text += QStringLiteral("\nLine %1 refused: %2.").arg(refused[i].line).arg(refused[i].reason);
    if (refused.size() > kShown)
        text += QStringLiteral("\n... and %1 more lines refused.").arg(refused.size() - kShown);
    return text;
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

QString pasteSummary(const PasteCounts& counts, const ParsedText& parsed, size_t offset, const std::vector<TField*>& targets,
                     const std::vector<RefusedRecord>& refused, const QString& origin)
{
    QString summary = QStringLiteral("Rows added: %1, replaced: %2, skipped: %3, refused: %4.")
                          .arg(counts.added)
                          .arg(counts.replaced)
                          .arg(counts.skipped)
                          .arg(refused.size());
    if (!origin.isEmpty())
        summary += QLatin1Char('\n') + origin;
    summary += refusalText(refused);
    if (!parsed.blankLines.empty())
        summary += QStringLiteral("\nBlank lines of the text left out: %1.").arg(parsed.blankLines.size());
    // Columns the header names that are none of the grid's are named too: nothing is left out unsaid.
    if (offset == 1) {
        QStringList leftOut;
        const QStringList& header = parsed.records.front();
        for (qsizetype k = 0; k < header.size(); ++k) {
            if (size_t(k) < targets.size() && targets[size_t(k)])
                continue;
            const bool namedAgain = std::any_of(targets.begin(), targets.end(), [&](const TField* f) {
                return f && f->FieldName().compare(header[k].trimmed(), Qt::CaseInsensitive) == 0;
            });
            leftOut
                << (namedAgain
                        ? QStringLiteral("%1 (value %2; the line names it again, whose value is taken)").arg(header[k]).arg(k + 1)
                        : header[k]);
        }
        if (!leftOut.isEmpty())
            summary += QStringLiteral("\nColumns of the text left out: %1.").arg(leftOut.join(QStringLiteral(", ")));
    }
    return summary;
}

// The values that could not go out whole, the first few of a long list.
QString unreadText(const QStringList& unread, const QString& reason, const QString& charset)
{
    constexpr qsizetype kShown = 10;
    QString text = QStringLiteral("Nothing was copied or exported: the connection's character set %1 shows a character "
                                  "it lacks as '?', and these values cannot be read again as their table holds them%2:")
                       .arg(charset, reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')'));
    for (qsizetype i = 0; i < unread.size() && i < kShown; ++i)
        text += QLatin1Char('\n') + unread[i];
    if (unread.size() > kShown)
        text += QStringLiteral("\n... and %1 more values.").arg(unread.size() - kShown);
    return text + QStringLiteral("\nOpen the connection with the character set utf8mb4 to take them whole.");
}

} // namespace

void DataSheetTransfer::step(int position) const
{
    if (ProgressStep)
        ProgressStep(position);
}

QStringList DataSheetTransfer::BuildDataText(TMySQLDatasetBase& dataSet, const std::vector<TransferColumn>& columns,
                                             const std::set<int>& selectedRows, const Delimiters& d) const
{
    QStringList lines;
    if (!dataSet.Active())
        return lines;
    KeptPosition kept(dataSet);
    const std::vector<const TransferColumn*> shown = included(columns);
    std::vector<TField*> fields;
    QStringList titles;
    for (const TransferColumn* c : shown) {
        titles << c->title;
        fields.push_back(dataSet.FieldByName(c->fieldName));
    }
    if (!columns.empty())
        lines << BuildLine(titles, d);

    std::vector<qint64> rows(selectedRows.begin(), selectedRows.end());
    if (rows.empty()) {
        // Every row: an incremental dataset reads the rest first.
        dataSet.Last();
        for (qint64 r = 0; r < dataSet.StoredRowCount(); ++r)
            rows.push_back(r);
    }
    // A connection whose character set lacks a character shows it as '?': such a
    // text is read again as its table holds it, or nothing goes out and the values
    // are named.
    std::vector<bool> mayHide;
    for (TField* f : fields)
        mayHide.push_back(dataSet.ShownTextMayHideCharacters(f));
    QStringList unread;
    QString unreadReason;
    const ShownProgress progress(*this, int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        step(int(i));
        dataSet.SetRecNo(rows[i]);
        QStringList values;
        for (size_t k = 0; k < fields.size(); ++k) {
            QString text = transferText(dataSet, fields[k]);
            if (mayHide[k] && text.contains(u'?')) {
                QString reason;
                if (const std::optional<QString> stored = dataSet.StoredText(rows[i], fields[k], reason)) {
                    text = *stored;
                } else {
                    unread << QStringLiteral("row %1, %2 '%3'").arg(rows[i] + 1).arg(fields[k]->FieldName(), text);
                    if (unreadReason.isEmpty())
                        unreadReason = reason;
                }
            }
            values << text;
        }
        lines << BuildLine(values, d);
    }
    if (!unread.isEmpty())
        throw Exception(unreadText(unread, unreadReason, dataSet.Server() ? dataSet.Server()->CharacterSet() : QString()));
    return lines;
}

QString DataSheetTransfer::JoinLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void DataSheetTransfer::PasteDataText(platform::UiService& ui, TMySQLDatasetBase& dataSet,
                                      const std::vector<TransferColumn>& columns, const std::set<int>& selectedRows,
                                      const QString& text, const Delimiters& d, const QString& origin) const
{
    if (!dataSet.Active())
        return;
    const ParsedText parsed = ParseRecords(text, d);
    const std::vector<QStringList>& records = parsed.records;
    if (records.empty() && parsed.refused.empty())
        return;
    bool anySelected = false;
    for (const TransferColumn& c : columns)
        anySelected = anySelected || c.selected;
    // A first line that names a field is the header; a record refused before it
    // leaves the text without one.
    const bool firstIsFirstLine
        = !records.empty() && (parsed.refused.empty() || parsed.lines.front() < parsed.refused.front().line);
    const size_t offset = firstIsFirstLine && dataSet.FindField(records.front().value(0)) ? 1 : 0;
    const bool replace = !selectedRows.empty();
    // A selected row past the sheet's (deleted since it was selected) is no row to
    // move to: the line would go to whichever row is current.
    if (replace && *selectedRows.rbegin() >= dataSet.StoredRowCount()) {
        ui.messageBox(QStringLiteral("Information"),
                      QStringLiteral("Selected rows are no longer in the sheet.  Select rows again and try again."),
                      platform::MsgIcon::Information);
        return;
    }
    const std::vector<TField*> targets = pasteTargets(dataSet, included(columns), offset ? &records.front() : nullptr);
    // An empty table has no rows to select; its columns are those the header names.
    const bool headerColumns = !replace && !anySelected && offset == 1 && dataSet.IsEmpty()
        && std::any_of(targets.begin(), targets.end(), [](const TField* f) { return f != nullptr; });
    if (!replace && !anySelected && !headerColumns) {
        ui.messageBox(QStringLiteral("Information"), QStringLiteral("No columns selected.  Select columns and try again."),
                      platform::MsgIcon::Information);
        return;
    }
    std::vector<RefusedRecord> refused = parsed.refused;
    std::vector<PastedRecord> pasted = fittingRecords(parsed, offset, targets.size(), refused);
    const std::vector<int> rows(selectedRows.begin(), selectedRows.end());
    const QSet<QString> twoMoments = momentsOfTwo(dataSet, pasted, targets);
    refuseMomentsOfTwo(dataSet, pasted, targets, replace ? rows : std::vector<int>(), twoMoments, refused);
    const size_t lineCount = pasted.size();
    QString question;
    if (replace) {
        question = QStringLiteral("Replace data in selected rows/columns.") + lineUpText(pasted, rows.size());
    } else if (headerColumns) {
        QStringList names;
        for (const TField* target : targets)
            if (target)
                names << target->FieldName();
        question = QStringLiteral("Append data into the columns the first line names: %1.").arg(names.join(QStringLiteral(", ")));
    } else {
        question = QStringLiteral("Append data into selected columns.");
    }
    // What cannot be read, or is left out, is said before anything is written. A
    // blank line before the header or beyond the selection keeps no row as it is.
    const bool blankBesideRow = std::any_of(pasted.begin(), pasted.begin() + qsizetype(std::min(rows.size(), lineCount)),
                                            [](const PastedRecord& r) { return r.blank; });
    if (!parsed.blankLines.empty())
        question += QStringLiteral("\n\nBlank lines of the text are left out: %1%2.")
                        .arg(parsed.blankLines.size())
                        .arg(blankBesideRow ? QStringLiteral("; a selected row one stands beside is left as it is") : QString());
    if (!refused.empty())
        question += QStringLiteral("\n\nRecords of the text that cannot be read are left out:") + refusalText(refused);
    if (ui.messageBox(QStringLiteral("Confirm"), question, platform::MsgIcon::Information, platform::MsgYes | platform::MsgNo,
                      platform::MsgYes)
        != platform::MsgYes)
        return;

    PasteCounts counts;
    const ChangedRows changed(dataSet);
    {
        KeptPosition kept(dataSet);
        const ShownProgress progress(*this, int(lineCount));
        const WritableKeys keys(targets);
        size_t recordsBefore = 0; // a blank line is no record of the text
        for (size_t i = 0; i < lineCount; ++i) {
            step(int(i));
            if (i > 0 && !pasted[i - 1].blank)
                ++recordsBefore;
            if (!pasted[i].written())
                continue;
            const QStringList& values = *pasted[i].values;
            const bool replacing = replace && i < rows.size();
            try {
                if (replacing) {
                    dataSet.SetRecNo(rows[i]);
                    dataSet.Edit();
                } else {
                    dataSet.Append();
                }
                // A replaced row is given only the values the text changes: one sent
                // back as the text it shows may be stored as another (a TIMESTAMP in
                // the hour the clocks go back, a FLOAT shown rounded).
                bool changes = !replacing;
                for (size_t k = 0; k < targets.size() && k < size_t(values.size()); ++k) {
                    const QString& value = values[qsizetype(k)];
                    if (!targets[k] || (replacing && sameAsShown(dataSet, targets[k], value)))
                        continue;
                    writeTransferText(dataSet, targets[k], value);
                    changes = true;
                }
                if (changes)
                    dataSet.Post();
                else
                    dataSet.Cancel();
                ++(replacing ? counts.replaced : counts.added);
            } catch (const std::exception& e) {
                // A text that is no number for a numeric field fails here too, not only the server.
                dataSet.Cancel();
                const QString record = recordName(dataSet, recordsBefore, pasted[i].line, replacing, targets, values);
                ++counts.skipped;
                const platform::MsgButton answer
                    = ui.messageBox(QStringLiteral("Error"),
                                    QStringLiteral("The following error occured:\n\r") + record + QStringLiteral(": ")
                                        + MessageOf(e) + QStringLiteral("\n\rDo you want to continue?"),
                                    platform::MsgIcon::Error, platform::MsgYes | platform::MsgNo, platform::MsgYes);
                if (answer == platform::MsgNo) {
                    counts.skipped += int(std::count_if(pasted.begin() + qsizetype(i) + 1, pasted.end(),
                                                        [](const PastedRecord& r) { return r.written(); }));
                    break;
                }
            }
        }
    }
    ui.messageBox(QStringLiteral("Information"), pasteSummary(counts, parsed, offset, targets, refused, origin) + changed.text(),
                  platform::MsgIcon::Information);
}

} // namespace quarim
