/*
 * Runs an interactive find over a dataset: it asks for a value, searches the listed fields
 * case-insensitively with partial matches, and reports the matching field. It then loops, stepping
 * one record forward or back before each next search, until the user cancels or nothing more is
 * found.
 */
#include "admin/grid/datasetfind.h"

#include "mysqlaccess/mysqldataset.h"
#include "platform/uiservice.h"

namespace quarim {

using namespace mysqlaccess;

void FindInDataSet(platform::UiService& ui, TDataSet* dataSet, const QStringList& fieldNames,
                   const std::function<void(const QString&)>& onFound)
{
    if (!dataSet || !dataSet->Active()) {
        ui.messageBox(QStringLiteral("Information"), QStringLiteral("Recordset not open"), platform::MsgIcon::Information);
        return;
    }
    const std::optional<QString> answer = ui.inputBox(QStringLiteral("Find ..."), QStringLiteral("Value"));
    if (!answer || answer->isEmpty())
        return;
    QString list;
    // SearchRecord takes the field names as one list with each name followed by ';', e.g.
    // "id;name;".
    for (const QString& name : fieldNames)
        list += name + QLatin1Char(';');
    int flags = sfFirst | sfForward | sfOneValueForAll;
    for (;;) {
        TField* found = nullptr;
        if (!SearchRecord(*dataSet, list, *answer, found, flags, loCaseInsensitive | loPartialKey)) {
            ui.messageBox(QStringLiteral("Information"), *answer + QStringLiteral(" not found."), platform::MsgIcon::Information);
            return;
        }
        // With a single field listed, that field counts as the match even when the search names
        // none.
        if (!found && fieldNames.size() == 1)
            found = dataSet->FindField(fieldNames.front());
        if (found && onFound)
            onFound(found->FieldName());
        const platform::MsgButton choice = ui.messageBox(
            QStringLiteral("Confirm"), QStringLiteral("Yes to search forward\r\nOK to search backward\r\nCancel to quit."),
            platform::MsgIcon::Question, platform::MsgYes | platform::MsgOk | platform::MsgCancel, platform::MsgYes);
        if (choice == platform::MsgOk) {
            // Later searches drop sfFirst and go on from the record one step past the current
            // match.
            dataSet->Prior();
            flags = sfBackward | sfOneValueForAll;
        } else if (choice == platform::MsgYes) {
            dataSet->Next();
            flags = sfForward | sfOneValueForAll;
        } else {
            return;
        }
    }
}

} // namespace quarim
