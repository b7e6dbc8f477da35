#pragma once

#include "admin/grid/delimitedtext.h"
#include "admin/grid/transfercolumn.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

namespace mysqlaccess {
class TMySQLDatasetBase;
} // namespace mysqlaccess

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

class PastePlan;

// Copy, paste, export and import of grid rows as delimited text, for both grid
// frames. The dataset keeps its current record and the grid its selection.
class DataSheetTransfer {
public:
    std::function<void(int maximum)> ProgressStart;
    std::function<void(int position)> ProgressStep;
    std::function<void()> ProgressEnd;

    // The header line and one line per row (the selected rows, or all when none),
    // without line breaks. Nothing when the dataset is closed.
    QStringList BuildDataText(mysqlaccess::TMySQLDatasetBase& dataSet, const std::vector<TransferColumn>& columns,
                              const std::set<int>& selectedRows, const Delimiters& d) const;
    // The lines as the clipboard and files hold them: each ends with CR LF.
    static QString JoinLines(const QStringList& lines);

    // Replaces the selected rows' values and appends the lines beyond them, appends
    // rows into the selected columns (into an empty table, the columns the header
    // names), or says that no columns are selected; asks through `ui` first and on
    // each failing row, and ends saying how many rows were added, replaced and skipped,
    // and where the text came from (`origin`, a line such as the encoding a file was
    // read as; none for the clipboard).
    void PasteDataText(platform::UiService& ui, mysqlaccess::TMySQLDatasetBase& dataSet,
                       const std::vector<TransferColumn>& columns, const std::set<int>& selectedRows, const QString& text,
                       const Delimiters& d, const QString& origin = {}) const;

    struct PasteCounts;

private:
    void step(int position) const;
    // The plan's records written: replaced rows given only what the text changes.
    PasteCounts applyPaste(platform::UiService& ui, mysqlaccess::TMySQLDatasetBase& dataSet, const PastePlan& plan) const;
};

} // namespace quarim
