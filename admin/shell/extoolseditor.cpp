/*
 * Edits the external tools list for a window: Lines mirrors the tools' titles, Selected is the
 * line the window picked, and EditIndex is the tool whose values the Title, ExecPath and WorkPath
 * fields hold. After the window changes Selected it calls ShowCommit, which writes the fields back
 * into the tool at EditIndex and then loads the selected tool into them.
 */
#include "admin/shell/extoolseditor.h"

namespace quarim {

TExToolsEditor::TExToolsEditor(TExTools& tools)
    : Tools(tools)
{
    for (int i = 0; i < Tools.Count(); ++i)
        Lines << Tools.GetItem(i)->Title;
}

void TExToolsEditor::ShowCommit()
{
    // With no valid selection nothing is committed or loaded, so the fields keep their text.
    if (Selected < 0 || Selected >= Lines.size())
        return;
    // EditIndex of -1 means there is nothing to write back.
    if (EditIndex >= 0 && EditIndex < Tools.Count()) {
        TExTool* tool = Tools.GetItem(EditIndex);
        if (Title != tool->Title) {
            tool->Title = Title;
            Lines[EditIndex] = Title;
        }
        if (ExecPath != tool->ExecPath)
            tool->ExecPath = ExecPath;
        if (WorkPath != tool->WorkPath)
            tool->WorkPath = WorkPath;
    }
    EditIndex = Selected;
    const TExTool* shown = Tools.GetItem(EditIndex);
    Title = shown->Title;
    ExecPath = shown->ExecPath;
    WorkPath = shown->WorkPath;
}

void TExToolsEditor::Add()
{
    if (Title.trimmed().isEmpty())
        return;
    Lines << Title;
    TExTool* tool = Tools.Add();
    tool->Title = Title;
    tool->ExecPath = ExecPath;
    tool->WorkPath = WorkPath;
    Selected = static_cast<int>(Lines.size()) - 1;
    // Resetting EditIndex keeps the new tool's values from also being written into the tool shown
    // before.
    EditIndex = -1;
    ShowCommit();
}

void TExToolsEditor::Delete()
{
    if (Selected < 0 || Selected >= Lines.size())
        return;
    const int deleted = Selected;
    Tools.Delete(deleted);
    Lines.removeAt(deleted);
    Selected = deleted > 0 ? deleted - 1 : (Lines.isEmpty() ? -1 : 0);
    // The old index no longer names the tool that was shown, so pending edits are dropped.
    EditIndex = -1;
    ShowCommit();
}

void TExToolsEditor::MoveUp()
{
    moveTo(Selected - 1);
}

void TExToolsEditor::MoveDown()
{
    moveTo(Selected + 1);
}

void TExToolsEditor::moveTo(int target)
{
    if (Selected < 0 || Selected >= Lines.size() || target < 0 || target >= Lines.size())
        return;
    Tools.Move(Selected, target);
    // A swap matches Tools.Move only for neighbouring lines, which are the only targets MoveUp and
    // MoveDown pass.
    Lines.swapItemsAt(Selected, target);
    // The edits stay with the moved tool.
    Selected = target;
    EditIndex = target;
}

} // namespace quarim
