#pragma once

#include <QString>

#include <array>

namespace quarim {

// The kinds of MDI children the main window tells apart; None stands for "no window".
enum class TChildKind { None, Database, SQL, Security, Monitor, TableView, Blob, SQLDesign, TableDesign, Other };

// The five bars of the main window's control bar, in this order.
enum TToolbar { tbSrvNav, tbDataSheet, tbSQLMemo, tbCopyPaste, tbBlobEd, kToolbarCount };
using ToolbarFlags = std::array<bool, kToolbarCount>;
using ToolbarPixels = std::array<int, kToolbarCount>;

// What a bar needs to know of the child being activated.
struct ChildBarState {
    bool showsResultPage = false; // query designer: the result page, not the SQL text
};

// The bars' visibility after a child of that kind was activated; the kinds without
// bars of their own (the security window) leave it as it was. The first bar is
// always shown.
ToolbarFlags arrangedVisibility(TChildKind kind, const ChildBarState& state, const ToolbarFlags& before);
// Left positions: the first bar at 0, then the visible ones of Table, Data Copy and
// Paste, SQL and BLOB, each one pixel after the previous bar's right edge. Hidden
// bars keep the left they had.
ToolbarPixels toolbarLefts(const ToolbarFlags& visible, const ToolbarPixels& widths, const ToolbarPixels& before);

// The rows of a control bar `available` pixels wide: the bars placed as by
// toolbarLefts, except that a bar that would pass the right edge starts a new row at
// the left. A bar is never hidden for want of room.
struct ToolbarRows {
    ToolbarPixels lefts{};
    std::array<int, kToolbarCount> rows{};
    int rowCount = 1;
};
ToolbarRows toolbarRows(const ToolbarFlags& visible, const ToolbarPixels& widths, const ToolbarPixels& before, int available);
// The widest row the bars can ever need: the first bar and the widest set of bars
// any kind of child shows beside it.
int widestToolbarRow(const ToolbarPixels& widths);

// The action of the active child that a main toolbar action runs; empty when that
// kind of child has none. buttonDown is the state of the action's check button
// (filter box, column list).
QString forwardedAction(const QString& mainAction, TChildKind kind, bool buttonDown = false);

} // namespace quarim
