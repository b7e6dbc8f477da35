/*
 * Cuts text by characters rather than UTF-16 units, and fills per-table display lists; each Get
 * method appends one entry per table, in collection order, to the list it is given without
 * clearing it.
 */
#include "importplugin/myschema.h"

namespace ilquent {

QString leftCharacters(const QString& text, int count)
{
    int units = 0;
    for (int characters = 0; characters < count && units < text.size(); ++characters)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

void TmyTables::GetNames(QStringList& list) const
{
    for (const TmyTable& table : *this)
        list.append(table.Name);
}

void TmyTables::GetFieldSummaries(QStringList& list) const
{
    for (const TmyTable& table : *this) {
        if (table.Columns.Count() == 0)
            list.append(QStringLiteral("0 fields (cannot import)"));
        else
            list.append(QString::number(table.Columns.Count()) + QStringLiteral(" fields"));
    }
}

void TmyTables::GetIndexSummaries(QStringList& list) const
{
    for (const TmyTable& table : *this)
        list.append(QString::number(table.Indexes.Count()) + QStringLiteral(" indexes"));
}

} // namespace ilquent
