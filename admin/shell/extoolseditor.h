#pragma once

#include "admin/shell/extools.h"

#include <QString>
#include <QStringList>

namespace quarim {

// The external tools dialog without its window: the list's lines and selection,
// the three edits and the tool they belong to (EditIndex, -1 for none), working
// on the program's tool list in place.
class TExToolsEditor {
public:
    explicit TExToolsEditor(TExTools& tools);

    TExTools& Tools;
    int EditIndex = -1;
    QStringList Lines; // the list box: one title per tool
    int Selected = -1;
    QString Title;
    QString ExecPath;
    QString WorkPath;

    // Writes the edits into the tool they belong to, then shows the selected one.
    void ShowCommit();
    void Add();
    void Delete();
    void MoveUp();
    void MoveDown();
    // Before closing: pending edits reach the shown tool.
    void Close() { ShowCommit(); }

private:
    void moveTo(int target);
};

} // namespace quarim
