#include "admin/grid/datasheettransfer.h"

#include "admin/grid/pasteplan.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/fielddisplay.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "platform/uiservice.h"

#include <algorithm>
#include <utility>

namespace quarim {

using namespace mysqlaccess;

struct DataSheetTransfer::PasteCounts {
    int added = 0;
    int replaced = 0;
    int unchanged = 0; // replaced rows the text holds as they are: nothing was sent
    int skipped = 0;
};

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

QString pasteSummary(const DataSheetTransfer::PasteCounts& counts, const PastePlan& plan, const QString& origin)
{
    QString summary = QStringLiteral("Rows added: %1, replaced: %2, ").arg(counts.added).arg(counts.replaced);
    if (counts.unchanged > 0)
        summary += QStringLiteral("unchanged: %1, ").arg(counts.unchanged);
    summary += QStringLiteral("skipped: %1, refused: %2.").arg(counts.skipped).arg(plan.Refused().size());
    if (!origin.isEmpty())
        summary += QLatin1Char('\n') + origin;
    summary += plan.RefusalText();
    const ParsedText& parsed = plan.Parsed();
    const std::vector<TField*>& targets = plan.Targets();
    if (!parsed.blankLines.empty())
        summary += QStringLiteral("\nBlank lines of the text left out: %1.").arg(parsed.blankLines.size());
    // Columns the header names that are none of the grid's are named too: nothing is left out unsaid.
    if (plan.HeaderLines() == 1) {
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
    const std::vector<const TransferColumn*> shown = IncludedColumns(columns);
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
    const PastePlan plan(dataSet, columns, selectedRows, text, d);
    if (plan.Empty())
        return;
    if (!plan.Refusal().isEmpty()) {
        ui.messageBox(QStringLiteral("Information"), plan.Refusal(), platform::MsgIcon::Information);
        return;
    }
    if (ui.messageBox(QStringLiteral("Confirm"), plan.Question(), platform::MsgIcon::Information,
                      platform::MsgYes | platform::MsgNo, platform::MsgYes)
        != platform::MsgYes)
        return;
    const ChangedRows changed(dataSet);
    const PasteCounts counts = applyPaste(ui, dataSet, plan);
    ui.messageBox(QStringLiteral("Information"), pasteSummary(counts, plan, origin) + changed.text(),
                  platform::MsgIcon::Information);
}

DataSheetTransfer::PasteCounts DataSheetTransfer::applyPaste(platform::UiService& ui, TMySQLDatasetBase& dataSet,
                                                             const PastePlan& plan) const
{
    PasteCounts counts;
    KeptPosition kept(dataSet);
    const std::vector<PastedRecord>& pasted = plan.Records();
    const std::vector<TField*>& targets = plan.Targets();
    const std::vector<int>& rows = plan.Rows();
    const ShownProgress progress(*this, int(pasted.size()));
    const WritableKeys keys(targets);
    size_t recordsBefore = 0; // a blank line is no record of the text
    for (size_t i = 0; i < pasted.size(); ++i) {
        step(int(i));
        if (i > 0 && !pasted[i - 1].blank)
            ++recordsBefore;
        if (!pasted[i].written())
            continue;
        const QStringList& values = *pasted[i].values;
        const bool replacing = i < rows.size();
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
            if (!changes) {
                dataSet.Cancel();
                ++counts.unchanged;
                continue;
            }
            dataSet.Post();
            ++(replacing ? counts.replaced : counts.added);
        } catch (const std::exception& e) {
            // A text that is no number for a numeric field fails here too, not only the server.
            dataSet.Cancel();
            const QString record = recordName(dataSet, recordsBefore, pasted[i].line, replacing, targets, values);
            ++counts.skipped;
            const platform::MsgButton answer
                = ui.messageBox(QStringLiteral("Error"),
                                QStringLiteral("The following error occured:\n\r") + record + QStringLiteral(": ") + MessageOf(e)
                                    + QStringLiteral("\n\rDo you want to continue?"),
                                platform::MsgIcon::Error, platform::MsgYes | platform::MsgNo, platform::MsgYes);
            if (answer == platform::MsgNo) {
                counts.skipped += int(std::count_if(pasted.begin() + qsizetype(i) + 1, pasted.end(),
                                                    [](const PastedRecord& r) { return r.written(); }));
                break;
            }
        }
    }
    return counts;
}

} // namespace quarim
