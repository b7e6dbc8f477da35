/*
 * Drives sorting, filtering, paging and column display for one MySQL dataset. Sort and filter
 * edits change the filter box, and its OnChange runs fbMainChange. fbMainChange builds SQL from
 * the box's head, conditions, sorts and the navigator's limit tail, saves the grid's column layout
 * and reopens the dataset. SetupFields starts that rerun when both sorting and filtering are
 * allowed, then rebuilds each field's display formats from the option fields. The owner hooks in
 * through BeforeRerun, AfterRerun, FieldsPrepared and GridColumns, and SetDataSet wires the
 * large-result question onto the dataset.
 */
#include "admin/tools/datasheetcore.h"

#include "admin/grid/datasetfind.h"
#include "admin/shell/displayformats.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/tools/largeresults.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlfields.h"
#include "mysqlaccess/mysqlserver.h"
#include "platform/uiservice.h"

namespace quarim {

using namespace mysqlaccess;

namespace {

// These captions name the templates below; FilterSelection and AddCondition use the same captions
// to pick them.
const QString kAsc = QStringLiteral("ASC");
const QString kDesc = QStringLiteral("DESC");
const QString kEquals = QStringLiteral("equals");
const QString kNotEqual = QStringLiteral("not equal to");

// MySQL's text columns come as BLOB type, of a character set other than binary.
constexpr unsigned kBlobType = 252;

} // namespace

DataSheetCore::DataSheetCore(LimitNavState& nav, platform::UiService& ui)
    : m_nav(nav)
    , m_ui(ui)
{
    // Each category gets one equality and one inequality template, and the filter box fills in
    // :Field and :Value.
    const QString field = QStringLiteral(":Field <> :Value");
    const QString equal = QStringLiteral(":Field = :Value");
    m_filter.AddTemplate({kNotEqual, QStringLiteral("Memo"), field});
    m_filter.AddTemplate({kEquals, QStringLiteral("Memo"), equal});
    m_filter.AddTemplate({kNotEqual, QStringLiteral("Text"), field});
    m_filter.AddTemplate({kEquals, QStringLiteral("Text"), equal});
    m_filter.AddTemplate({kEquals, QStringLiteral("Time"), equal});
    m_filter.AddTemplate({kNotEqual, QStringLiteral("Time"), field});
    m_filter.AddTemplate({kNotEqual, QStringLiteral("Date"), field});
    m_filter.AddTemplate({kEquals, QStringLiteral("Date"), equal});
    // Every change to conditions or sorts made through the box reruns the query, unless OnChange
    // is detached first.
    m_filter.OnChange = [this] { fbMainChange(); };
    m_filter.EscapeText = [this](const QString& text) {
        if (m_dataSet && m_dataSet->Server() && m_dataSet->Server()->Connected())
            return m_dataSet->Server()->EscapeString(text);
        // Without a connected server, backslashes are doubled before quotes are escaped, so a'b
        // becomes a\'b; in the other order the added backslash would be doubled too.
        return QString(text).replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    };
    // A new limit becomes the SQL's tail, and the query reruns.
    m_nav.OnLimitChange = [this](const QString& limit) {
        m_filter.SetOrderByTail(limit);
        SetupFields();
    };
    m_nav.AllowEveryRow = [this] { return allowEveryRow(); };
}

DataSheetCore::~DataSheetCore()
{
    // Detaches the large-result hook, which captures this, from the dataset.
    SetDataSet(nullptr);
}

void DataSheetCore::SetDataSet(TMySQLDatasetBase* dataSet)
{
    // Only a different dataset loses the hook; setting the same dataset again installs the
    // question and the wrapper anew.
    if (m_dataSet && m_dataSet != dataSet)
        m_dataSet->OnLargeResult = nullptr;
    m_dataSet = dataSet;
    if (!m_dataSet)
        return;
    AskBeforeLargeResults(*m_dataSet, m_ui);
    m_dataSet->OnLargeResult
        = [this, ask = m_dataSet->OnLargeResult](qint64 rowsRead) { return m_everyRowWanted || ask(rowsRead); };
}

bool DataSheetCore::allowEveryRow()
{
    // The flag starts false on each call, and only an explicit Yes sets it.
    m_everyRowWanted = false;
    // Without a table or a connected server there is nothing to estimate, and the read goes ahead.
    if (!m_dataSet || m_dataSet->TableName().isEmpty() || !m_dataSet->Server() || !m_dataSet->Server()->Connected())
        return true;
    try {
        const EveryRowAnswer answer
            = ConfirmEveryRow(*m_dataSet->Server(), m_dataSet->DatabaseName(), m_dataSet->TableName(), m_ui);
        // Unasked, the budget holds as the rows come: the estimate may be short.
        m_everyRowWanted = answer == EveryRowAnswer::Yes;
        // Any answer other than No lets the read go on.
        return answer != EveryRowAnswer::No;
    } catch (const std::exception&) {
        // No estimate to go by: the read asks on the way instead.
        return true;
    }
}

bool DataSheetCore::fbMainChange()
{
    if (!m_dataSet)
        return false;
    // The dataset's current SQL becomes the box's head once, on the first rerun while the head is
    // empty.
    if (m_filter.Head().isEmpty())
        m_filter.SetHead(m_dataSet->SQL().join(QLatin1Char('\n')));
    const QString sql = m_filter.ComposeSQL();
    if (sql.isEmpty())
        return false;
    // The same SQL, an open dataset and the same raw-data setting mean there is nothing to rerun.
    if (sql == m_dataSet->SQL().join(QLatin1Char('\n')) && m_dataSet->Active() && m_dataSet->RawData() == ShowRawData)
        return false;
    if (BeforeRerun && !BeforeRerun())
        return false;
    // The layout is saved before Close, while the grid still shows the old result's columns.
    SaveColumnProps();
    m_dataSet->SetSQL(sql);
    m_dataSet->Close();
    m_dataSet->SetRawData(ShowRawData);
    {
        // The user's yes to every row is for this read only.
        struct Once {
            bool& everyRowWanted;
            // The destructor clears the flag even when Open throws.
            ~Once() { everyRowWanted = false; }
        } once{m_everyRowWanted};
        m_dataSet->Open();
    }
    if (AfterRerun)
        AfterRerun();
    return true;
}

void DataSheetCore::SetupFields()
{
    // The query reruns only when sorting and filtering are both allowed.
    if (AllowSort && AllowFilter)
        fbMainChange();
    // A closed dataset keeps the previous display map.
    if (!m_dataSet || !m_dataSet->Active())
        return;
    m_displays.clear();
    // The loop is bounded by both counts, so a field that has no field info is skipped.
    for (int i = 0; i < m_dataSet->FieldCount() && i < m_dataSet->FieldInfoCount(); ++i) {
        const TField* f = m_dataSet->Fields(i);
        const TFieldInfo* info = m_dataSet->FieldInfos(i);
        FieldDisplay display;
        display.dateFormat = DateFormat;
        display.timeFormat = TimeFormat;
        display.moments = Moments;
        // Whether a text column is shown as text depends on its exact length and its option: 255
        // TINYTEXT, 65535 TEXT, 16777215 MEDIUMTEXT and 4294967295 LONGTEXT. Any other length is
        // not shown as text.
        if (info->FieldType == kBlobType && !HoldsBytes(*info))
            display.showsText = (info->Length == 255 && ShowTinyText) || (info->Length == 65535 && ShowText)
                || (info->Length == 16777215 && ShowMediumText) || (info->Length == 4294967295u && ShowLongText);
        switch (f->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftLargeint:
        case ftAutoInc:
            display.displayFormat = IntegerFormat;
            // Integers are edited as plain digits, with the format "0".
            display.editFormat = QStringLiteral("0");
            break;
        case ftFloat:
            // Edited as the plain number, with '.'.
            display.displayFormat = FloatFormat;
            break;
        default:
            break;
        }
        m_displays.insert(f->FieldName(), display);
    }
    if (FieldsPrepared)
        FieldsPrepared();
}

void DataSheetCore::SetPageNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Text that is not an integer resets the page to 1, so "abc" gives 1 and " 3 " gives 3.
    m_nav.SetPageNumber(ok ? value : 1);
}

void DataSheetCore::SetPageSize(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Text that is not an integer gives 10 rows a page.
    m_nav.SetPageSize(ok ? value : 10);
}

QString DataSheetCore::GetPageNumber() const
{
    return QString::number(m_nav.PageNumber());
}

QString DataSheetCore::GetPageSize() const
{
    return QString::number(m_nav.PageSize());
}

void DataSheetCore::UpdateLimitTail()
{
    try {
        m_filter.SetOrderByTail(m_nav.GetLimitText());
    } catch (const std::exception&) {
        // A limit that cannot be built leaves the SQL with no tail.
        m_filter.SetOrderByTail(QString());
    }
}

TField* DataSheetCore::field(const QString& fieldName) const
{
    return m_dataSet ? m_dataSet->FindField(fieldName) : nullptr;
}

QString DataSheetCore::sqlName(const QString& fieldName) const
{
    // Without a dataset the name is quoted with no server.
    return AdmQuoteName(m_dataSet ? m_dataSet->Server() : nullptr, fieldName);
}

bool DataSheetCore::sortable(const QString& fieldName) const
{
    const TField* f = field(fieldName);
    // Only data fields and internal calculated fields sort, and only while the dataset is
    // browsing, not while it is editing or inserting.
    return f && (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) && m_dataSet->State() == dsBrowse;
}

void DataSheetCore::SetSortField(const QString& fieldName, const QString& direction, bool remove)
{
    if (!sortable(fieldName))
        return;
    SortItem* item = m_filter.FindSort(fieldName);
    if (remove) {
        if (item)
            m_filter.RemoveSort(fieldName);
        return;
    }
    if (!item) {
        FilterBoxUpdate bracket(m_filter);
        // A new sort is ascending unless the direction is DESC, so an empty direction also adds it
        // ascending.
        m_filter.AddSort({fieldName, sqlName(fieldName), direction == kDesc});
        return;
    }
    if (!direction.isEmpty()) {
        m_filter.SetDescending(fieldName, direction == kDesc);
        return;
    }
    // With no direction the sort cycles: ascending becomes descending, and descending is removed.
    if (item->descending) {
        m_filter.RemoveSort(fieldName);
    } else {
        FilterBoxUpdate bracket(m_filter);
        m_filter.SetDescending(fieldName, true);
    }
}

int DataSheetCore::SortMarker(const QString& fieldName) const
{
    // Returns 1 for ascending, 2 for descending and 0 when the field is unsorted.
    for (const SortItem& s : m_filter.SortItems())
        if (s.dataField == fieldName)
            return s.descending ? 2 : 1;
    return 0;
}

void DataSheetCore::CycleSort(const QString& fieldName)
{
    if (!AllowSort || !sortable(fieldName))
        return;
    // The sort goes from unsorted to ascending to descending and back to unsorted, then the query
    // reruns.
    SetSortField(fieldName, QString(), false);
    SetupFields();
}

void DataSheetCore::SortAscending(const QString& fieldName)
{
    if (!AllowSort || fieldName.isEmpty())
        return;
    SetSortField(fieldName, kAsc, false);
    SetupFields();
}

void DataSheetCore::SortDescending(const QString& fieldName)
{
    if (!AllowSort || fieldName.isEmpty())
        return;
    SetSortField(fieldName, kDesc, false);
    SetupFields();
}

void DataSheetCore::SortRemoveOnColumn(const QString& fieldName)
{
    if (!AllowSort || fieldName.isEmpty())
        return;
    SetSortField(fieldName, QString(), true);
    SetupFields();
}

void DataSheetCore::SortRemoveAll()
{
    FilterBoxUpdate bracket(m_filter);
    // Unlike the Sort* methods, no SetupFields call follows here.
    m_filter.ClearSorts();
}

void DataSheetCore::FilterSelection(const QString& fieldName, bool excluding)
{
    if (!AllowFilter)
        return;
    TField* f = field(fieldName);
    if (!f)
        return;
    FilterItem item;
    item.dataField = fieldName;
    item.sqlField = sqlName(fieldName);
    if (f->IsNull()) {
        // A NULL cell filters on emptiness rather than on a value.
        item.templateCaption = excluding ? kFilterIsNotEmpty : kFilterIsEmpty;
    } else {
        item.templateCaption = excluding ? kNotEqual : kEquals;
        // Text goes as text, escaped once when the box writes the literal; numbers,
        // dates and times go as the exact text the grid shows (DECIMAL to its last
        // digit, zero dates, fractions of seconds), numbers unquoted.
        const std::optional<FilterNumber> number = FilterNumberOf(f->AsString());
        // A BLOB compares by its raw value. A number compares by the exact shown text when that
        // text parses as a number, and by the field's value otherwise. Everything else compares by
        // its text.
        if (f->DataType() == ftBlob)
            item.value = f->Value();
        else if (IsNumericField(f->DataType()))
            item.value = number ? QVariant::fromValue(*number) : f->Value();
        else
            item.value = f->AsString();
    }
    FilterBoxUpdate bracket(m_filter);
    m_filter.AddFilter(item);
}

void DataSheetCore::FilterFor()
{
    if (!AllowFilter)
        return;
    const std::optional<QString> answer = m_ui.inputBox(
        QStringLiteral("Filter expression"), QStringLiteral("Expression, examples MyField LIKE \"abc%\"; MyField IS NULL; =\"\""),
        m_filter.AdditionalFilter());
    // A cancelled box reapplies the current expression, which still reruns the query.
    ApplyFilterExpression(answer ? *answer : m_filter.AdditionalFilter());
}

void DataSheetCore::ApplyFilterExpression(const QString& expression)
{
    try {
        {
            // The expression alone does not run the query; SetupFields does.
            const auto change = std::exchange(m_filter.OnChange, nullptr);
            m_filter.SetAdditionalFilter(expression);
            m_filter.OnChange = change;
        }
        SetupFields();
    } catch (const std::exception& e) {
        // The message comes from the data layer's Exception when the error is one, and from what()
        // otherwise.
        const auto* known = dynamic_cast<const Exception*>(&e);
        m_ui.messageBox(QStringLiteral("Error"), known ? known->message() : QString::fromUtf8(e.what()),
                        platform::MsgIcon::Error);
        const auto change = std::exchange(m_filter.OnChange, nullptr);
        // The failing expression is dropped, and the query reruns without it.
        m_filter.SetAdditionalFilter(QString());
        m_filter.OnChange = change;
        SetupFields();
    }
}

void DataSheetCore::FilterRemoveOnColumn(const QString& fieldName)
{
    if (fieldName.isEmpty())
        return;
    FilterBoxUpdate bracket(m_filter);
    // The loop walks backwards so a removal does not shift the items still to visit: matches at 0
    // and 2 are removed as 2, then 0.
    for (int i = int(m_filter.FilterItems().size()) - 1; i >= 0; --i)
        if (m_filter.FilterItems()[size_t(i)].dataField == fieldName)
            m_filter.RemoveFilter(i);
}

void DataSheetCore::RemoveSortFilterOnColumn(const QString& fieldName)
{
    if (fieldName.isEmpty())
        return;
    FilterBoxUpdate bracket(m_filter);
    FilterRemoveOnColumn(fieldName);
    // Removes both the column's conditions and its sort.
    SetSortField(fieldName, QString(), true);
}

void DataSheetCore::RemoveAllSortFilter()
{
    FilterBoxUpdate bracket(m_filter);
    m_filter.ClearFilters();
    m_filter.ClearSorts();
    m_filter.SetAdditionalFilter(QString());
}

void DataSheetCore::FilterRemoveAll()
{
    FilterBoxUpdate bracket(m_filter);
    m_filter.ClearFilters();
    // Sorts are kept.
    m_filter.SetAdditionalFilter(QString());
}

void DataSheetCore::FilterForRemove()
{
    // With no expression set, nothing reruns.
    if (m_filter.AdditionalFilter().isEmpty())
        return;
    ApplyFilterExpression(QString());
}

void DataSheetCore::SaveColumnProps()
{
    // No layout is saved until the owner supplies GridColumns.
    if (GridColumns)
        m_columnMemory.Save(GridColumns());
}

std::vector<ColumnLayout> DataSheetCore::RestoreColumnProps(const std::vector<ColumnLayout>& columns) const
{
    return m_columnMemory.Restore(columns);
}

std::vector<ColumnLayout> DataSheetCore::ApplyColumnChecks(std::vector<ColumnLayout> columns, const std::vector<bool>& checked)
{
    // Columns past the end of the checked list keep their settings; a column checked on while
    // wider than kWideColumn comes back kNarrowedColumn wide.
    for (size_t i = 0; i < columns.size() && i < checked.size(); ++i) {
        columns[i].visible = checked[i];
        if (checked[i] && columns[i].width > kWideColumn)
            columns[i].width = kNarrowedColumn;
    }
    return columns;
}

QString DataSheetCore::RecordsText() const
{
    if (!m_dataSet)
        return QStringLiteral("Records: 0");
    if (m_dataSet->State() == dsInsert)
        return QStringLiteral("New Record");
    // A result whose reading stopped at the user's word shows how far it goes.
    const QString of = m_dataSet->ResultCut() ? QStringLiteral("of the first") : QStringLiteral("of");
    // RecNo counts from 0, so the third row of a cut result of 1000 rows shows "Record 3 of the
    // first 1000".
    return QStringLiteral("Record %1 %2 %3").arg(m_dataSet->RecNo() + 1).arg(of).arg(m_dataSet->RecordCount());
}

QString DataSheetCore::SQLText() const
{
    // Shows "None" when there is no dataset.
    return m_dataSet ? m_dataSet->LastSQL() : QStringLiteral("None");
}

void DataSheetCore::Find(const QStringList& fieldNames, const std::function<void(const QString&)>& onFound)
{
    FindInDataSet(m_ui, m_dataSet, fieldNames, onFound);
}

void ApplyInterfaceOptions(DataSheetCore& core, const TAdminSettings& settings)
{
    // Copies the settings onto the core; they take effect in the display map built by the next
    // SetupFields.
    const TInterfaceOptions& options = settings.InterfaceOptions;
    core.ShowTinyText = options.test(ioShowTinyText);
    core.ShowText = options.test(ioShowText);
    core.ShowMediumText = options.test(ioShowMediumText);
    core.ShowLongText = options.test(ioShowLongText);
    core.IntegerFormat = settings.FormatInteger;
    core.FloatFormat = settings.FormatFloat;
    core.DateFormat = settings.FormatDate;
    core.TimeFormat = settings.FormatTime;
    core.Moments = settings.Display.formatSettings();
}

} // namespace quarim
