#pragma once

#include "admin/grid/columnmemory.h"
#include "admin/tools/filterbox.h"
#include "admin/tools/limitnavstate.h"
#include "mysqlaccess/fielddisplay.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace platform {
class UiService;
} // namespace platform

namespace mysqlaccess {
class TField;
class TMySQLDatasetBase;
} // namespace mysqlaccess

namespace quarim {

class TAdminSettings;

// The data sheet's rules without the grid: the composition of its SELECT and when
// it runs, paging, sorting and filtering, field preparation, the column layout
// memory, the status texts and find. The window layer hands it the grid's columns.
class DataSheetCore {
public:
    // ui: where failing filters and conditions are reported and Find asks, and
    // where a large result asks before it is read whole.
    DataSheetCore(LimitNavState& nav, platform::UiService& ui);
    ~DataSheetCore();
    DataSheetCore(const DataSheetCore&) = delete;
    DataSheetCore& operator=(const DataSheetCore&) = delete;

    static constexpr int kNewColumnWidth = ColumnMemory::kNewColumnWidth;
    static constexpr int kWideColumn = 300;
    static constexpr int kNarrowedColumn = 100;

    mysqlaccess::TMySQLDatasetBase* DataSet() const { return m_dataSet; }
    // The sheet's dataset reads a result whole only up to the windows' budget
    // before it asks (see largeresults.h).
    void SetDataSet(mysqlaccess::TMySQLDatasetBase* dataSet);
    TFilterBox& FilterBox() { return m_filter; }
    const TFilterBox& FilterBox() const { return m_filter; }
    LimitNavState& Nav() { return m_nav; }

    bool AllowSort = true;
    bool AllowFilter = true;
    bool ShowTinyText = false;
    bool ShowText = false;
    bool ShowMediumText = false;
    bool ShowLongText = false;
    bool ShowRawData = false;
    QString IntegerFormat;
    QString FloatFormat;
    // The program's date and time formats when the user chose them; empty: dates and
    // times show as the server writes them.
    QString DateFormat;
    QString TimeFormat;
    mysqlaccess::TFormatSettings Moments;

    // The grid around a re-run: it keeps its current and left column; the layout
    // memory is filled from it before. False from BeforeRerun keeps the result as it
    // is (a row being edited could not be stored).
    std::function<std::vector<ColumnLayout>()> GridColumns;
    std::function<bool()> BeforeRerun;
    std::function<void()> AfterRerun;
    // The fields' formats after SetupFields prepared them, by field name.
    const QHash<QString, mysqlaccess::FieldDisplay>& FieldDisplays() const { return m_displays; }
    std::function<void()> FieldsPrepared;

    // Composes and runs the SELECT when it differs from the one the dataset holds
    // (or the dataset is closed, or RawData changed); true when it ran.
    bool fbMainChange();
    void SetupFields();
    void SetPageNumber(const QString& text);
    void SetPageSize(const QString& text);
    QString GetPageNumber() const;
    QString GetPageSize() const;
    void UpdateLimitTail();

    // Title clicks cycle none -> ascending -> descending -> none.
    void SetSortField(const QString& fieldName, const QString& direction, bool remove);
    // Sort state of a column for its title: 0 none, 1 ascending, 2 descending.
    int SortMarker(const QString& fieldName) const;
    void CycleSort(const QString& fieldName);
    void SortAscending(const QString& fieldName);
    void SortDescending(const QString& fieldName);
    void SortRemoveOnColumn(const QString& fieldName);
    void SortRemoveAll();

    // Filter on the current record's value of the field.
    void FilterSelection(const QString& fieldName, bool excluding);
    // The free expression; a failing one is reported, dropped and the sheet run again.
    void FilterFor();
    void ApplyFilterExpression(const QString& expression);
    // The filter box's condition editor: the templates a field may use, and a
    // condition from typed text (numbers with '.', dates "YYYYMMDD" or
    // "YYYY-MM-DD", times "HH:NN:SS"). A value that does not parse, or a condition
    // the server refuses, is reported and the condition dropped.
    QStringList ConditionTemplates(const QString& fieldName) const;
    bool AddCondition(const QString& fieldName, const QString& templateCaption, const QString& valueText);
    void RemoveCondition(int index);
    // The typed text as the field's value; nothing when it does not parse.
    std::optional<QVariant> ConditionValue(const QString& fieldName, const QString& text) const;
    void FilterRemoveOnColumn(const QString& fieldName);
    void RemoveSortFilterOnColumn(const QString& fieldName);
    void RemoveAllSortFilter();
    void FilterRemoveAll();
    void FilterForRemove();

    void SaveColumnProps();
    // The remembered width and visibility of each column; new columns 80 wide.
    std::vector<ColumnLayout> RestoreColumnProps(const std::vector<ColumnLayout>& columns) const;
    void ClearColumnProps() { m_columnMemory.Clear(); }
    const std::map<QString, TColProp>& ColumnProps() const { return m_columnMemory.Props(); }
    const ColumnMemory& LayoutMemory() const { return m_columnMemory; }
    // The columns box: checking shows a column; one wider than 300 comes back 100 wide.
    static std::vector<ColumnLayout> ApplyColumnChecks(std::vector<ColumnLayout> columns, const std::vector<bool>& checked);

    QString RecordsText() const;
    QString SQLText() const;

    // Find over the listed fields (names each followed by ";"); asks with the UI
    // service and moves the dataset. OnFound gets the field that matched.
    void Find(const QStringList& fieldNames, const std::function<void(const QString&)>& onFound);

private:
    bool allowEveryRow();
    bool sortable(const QString& fieldName) const;
    mysqlaccess::TField* field(const QString& fieldName) const;
    QString sqlName(const QString& fieldName) const;

    LimitNavState& m_nav;
    platform::UiService& m_ui;
    TFilterBox m_filter;
    mysqlaccess::TMySQLDatasetBase* m_dataSet = nullptr;
    // The user asked for every row of a large table: the read that follows does not ask again.
    bool m_everyRowWanted = false;
    ColumnMemory m_columnMemory;
    QHash<QString, mysqlaccess::FieldDisplay> m_displays;
};

// The program options the sheet shows its fields by: inline text kinds and number formats.
void ApplyInterfaceOptions(DataSheetCore& core, const TAdminSettings& settings);

} // namespace quarim
