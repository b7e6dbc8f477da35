/*
 * Works out which of the five control-bar bars to show for the active child kind, where each bar's
 * left edge falls in one line or in wrapped rows, and how wide a row can ever get, all from plain
 * flags and pixel widths. toolbarRows builds on toolbarLefts, and widestToolbarRow runs
 * arrangedVisibility over the kinds. forwardedAction maps a main-window action name to the active
 * child's action through a fixed table, with special cases for the table view's check buttons and
 * the BLOB editor.
 */
#include "admin/shell/toolbarlayout.h"

#include <algorithm>

#include <map>

namespace quarim {

ToolbarFlags arrangedVisibility(TChildKind kind, const ChildBarState& state, const ToolbarFlags& before)
{
    // Starting from the old flags is what lets Security and Other keep whatever bars were shown
    // before.
    ToolbarFlags visible = before;
    auto set = [&visible](bool dataSheet, bool sql, bool copyPaste, bool blob) {
        visible[tbDataSheet] = dataSheet;
        visible[tbSQLMemo] = sql;
        visible[tbCopyPaste] = copyPaste;
        visible[tbBlobEd] = blob;
    };
    switch (kind) {
    case TChildKind::None:
    case TChildKind::Database:
    case TChildKind::TableDesign:
        set(false, false, false, false);
        break;
    case TChildKind::Blob:
        set(false, false, false, true);
        break;
    case TChildKind::TableView:
        set(true, false, true, false);
        break;
    case TChildKind::Monitor:
        set(false, false, true, false);
        break;
    case TChildKind::SQL:
        set(false, true, true, false);
        break;
    // The query designer shows either its SQL text, which needs the SQL bar, or its result page,
    // which needs copy and paste, never both.
    case TChildKind::SQLDesign:
        set(false, !state.showsResultPage, state.showsResultPage, false);
        break;
    case TChildKind::Security:
    case TChildKind::Other:
        break;
    }
    // This is set after the switch so the navigator is shown even when an unchanged case inherited
    // a hidden one.
    visible[tbSrvNav] = true;
    return visible;
}

ToolbarPixels toolbarLefts(const ToolbarFlags& visible, const ToolbarPixels& widths, const ToolbarPixels& before)
{
    ToolbarPixels lefts = before;
    lefts[tbSrvNav] = 0;
    int position = widths[tbSrvNav] + 1;
    // Copy and paste is placed before SQL, unlike the enum order, so an SQL window reads
    // navigator, copy and paste, SQL.
    for (TToolbar bar : {tbDataSheet, tbCopyPaste, tbSQLMemo, tbBlobEd}) {
        if (!visible[bar])
            continue;
        lefts[bar] = position;
        position += widths[bar] + 1;
    }
    return lefts;
}

ToolbarRows toolbarRows(const ToolbarFlags& visible, const ToolbarPixels& widths, const ToolbarPixels& before, int available)
{
    ToolbarRows rows;
    // Hidden bars take their lefts from toolbarLefts, which keeps them as before, and their rows
    // stay 0. Visible bars are then placed again with wrapping.
    rows.lefts = toolbarLefts(visible, widths, before);
    int position = widths[tbSrvNav] + 1;
    int row = 0;
    for (TToolbar bar : {tbDataSheet, tbCopyPaste, tbSQLMemo, tbBlobEd}) {
        if (!visible[bar])
            continue;
        // A bar that doesn't fit moves to the next row at 0 and is placed there even when it is
        // wider than available, so no bar is dropped. The navigator is never checked and stays on
        // row 0.
        if (position > 0 && position + widths[bar] > available) {
            ++row;
            position = 0;
        }
        rows.lefts[bar] = position;
        rows.rows[bar] = row;
        position += widths[bar] + 1;
    }
    // Rows are counted from 0, so an arrangement with no wrap gives 1.
    rows.rowCount = row + 1;
    return rows;
}

int widestToolbarRow(const ToolbarPixels& widths)
{
    int widest = 0;
    // Each kind is tried with and without the result page, starting with only the navigator shown,
    // so Security counts as the navigator alone.
    for (TChildKind kind : {TChildKind::None, TChildKind::Database, TChildKind::SQL, TChildKind::Security, TChildKind::Monitor,
                            TChildKind::TableView, TChildKind::Blob, TChildKind::SQLDesign, TChildKind::TableDesign}) {
        for (const bool resultPage : {false, true}) {
            const ToolbarFlags visible = arrangedVisibility(kind, ChildBarState{resultPage}, ToolbarFlags{true});
            int width = 0;
            for (int bar = 0; bar < kToolbarCount; ++bar)
                if (visible[bar])
                    width += widths[bar] + 1;
            widest = std::max(widest, width);
        }
    }
    return widest;
}

namespace {

// The table's braces fill these fields in order: {"a"} sets only tableView, and three names leave
// monitor null. A null field means that kind runs nothing.
struct Forward {
    const char* tableView = nullptr;
    const char* sql = nullptr;
    const char* sqlDesign = nullptr;
    const char* monitor = nullptr;
    const char* blob = nullptr;
};

const std::map<QString, Forward>& forwards()
{
    // The table is built once on the first call and shared by every later lookup.
    static const std::map<QString, Forward> table = {
        {QStringLiteral("actSortAscending"), {"acSortAscending"}},
        {QStringLiteral("actSortDescending"), {"acSortDescending"}},
        {QStringLiteral("actSortRemove"), {"acSortRemoveOnColumn"}},
        {QStringLiteral("actSortRemoveAll"), {"acSortRemoveAll"}},
        {QStringLiteral("actFilterForSelection"), {"acFilterSelection"}},
        {QStringLiteral("actFilterExSelection"), {"acFilterExcluding"}},
        {QStringLiteral("actFilterFor"), {"acFilterFor"}},
        {QStringLiteral("actFilterRemove"), {"acFilterRemoveOnColumn"}},
        {QStringLiteral("actFilterRemoveAll"), {"acFilterRemoveAll"}},
        {QStringLiteral("actDataSheetCopy"), {"acDataCopy", "acDataCopy", "acDataCopy", "acDataCopy"}},
        {QStringLiteral("actDataSheetPaste"), {"acDataPaste", "acDataPaste", "acDataPaste"}},
        {QStringLiteral("actDataSheetExport"), {"acDataExport", "acDataExport", "acDataExport", "acDataExport"}},
        {QStringLiteral("actDataSheetImport"), {"acDataImport", "acDataImport", "acDataImport"}},
        {QStringLiteral("actSQLMemoUndo"), {nullptr, "actEditUndo", "actEditUndo"}},
        {QStringLiteral("actSQLMemoRedo"), {nullptr, "actEditRedo", "actEditRedo"}},
        {QStringLiteral("actSQLMemoFind"), {nullptr, "actEditFind", "actEditFind"}},
        {QStringLiteral("actSQLMemoReplace"), {nullptr, "actEditReplace", "actEditReplace"}},
        {QStringLiteral("actSQLMemoCut"), {nullptr, "actEditCut", "actEditCut"}},
        {QStringLiteral("actSQLMemoCopy"), {nullptr, "actEditCopy", "actEditCopy"}},
        {QStringLiteral("actSQLMemoPaste"), {nullptr, "actEditPaste", "actEditPaste"}},
        {QStringLiteral("actSQLExecute"), {nullptr, "actExecuteQuery", "actRun"}},
        {QStringLiteral("actSQLOpen"), {nullptr, "actOpen", "actImport"}},
        {QStringLiteral("actSQLSave"), {nullptr, "actSave", "actSave"}},
    };
    return table;
}

// The BLOB editor accepts these actions under the same name as the main action.
const char* const kBlobActions[] = {"acSaveToDBField", "acClearField",   "acLoadFromFile", "acSaveToFile",   "acOpenWith",
                                    "acUpdFromFile",   "acEditUndoBlob", "acEditCutBlob",  "acEditCopyBlob", "acEditPasteBlob"};

} // namespace

QString forwardedAction(const QString& mainAction, TChildKind kind, bool buttonDown)
{
    // The two check-button actions choose show or hide from buttonDown instead of going through
    // the table.
    if (kind == TChildKind::TableView) {
        if (mainAction == QLatin1String("actDataSheetShowFilter"))
            return buttonDown ? QStringLiteral("acShowFilterBox") : QStringLiteral("acHideFilterBox");
        if (mainAction == QLatin1String("actDataSheetShowColumns"))
            return buttonDown ? QStringLiteral("acShowColumnsBox") : QStringLiteral("acHideColumnsBox");
    }
    // A BLOB child answers only from kBlobActions and never reaches the table, so actDataSheetCopy
    // runs nothing there.
    if (kind == TChildKind::Blob) {
        for (const char* name : kBlobActions)
            if (mainAction == QLatin1String(name))
                return mainAction;
        return {};
    }
    const auto at = forwards().find(mainAction);
    if (at == forwards().end())
        return {};
    const char* target = nullptr;
    switch (kind) {
    case TChildKind::TableView:
        target = at->second.tableView;
        break;
    case TChildKind::SQL:
        target = at->second.sql;
        break;
    case TChildKind::SQLDesign:
        target = at->second.sqlDesign;
        break;
    case TChildKind::Monitor:
        target = at->second.monitor;
        break;
    // None, Database, Security, TableDesign and Other have no column here, so they get an empty
    // result.
    default:
        break;
    }
    // A null field becomes an empty QString, the same result as an unknown name.
    return target ? QString::fromLatin1(target) : QString();
}

} // namespace quarim
