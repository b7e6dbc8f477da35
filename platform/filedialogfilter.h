#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The programs write a file dialog's filter as "Description|patterns|…"; Qt's
// dialogs take one name filter a pair. The descriptions are shown as written (the
// dialog hides the patterns it appends), and the patterns are made to mean what
// they meant where file names ignore case: "*.CSV" also finds "a.csv", "*.*"
// finds names without a dot too.
QStringList qtNameFilters(const QString& filter);
// The pair (counted from 1) whose Qt name filter was chosen; 0 when none. A dialog
// that hides the patterns answers with the description alone, which counts too.
int filterIndexOf(const QStringList& nameFilters, const QString& chosen);
// The Qt name filter to preselect for pair `index` (counted from 1): the first
// one when the index names none, empty when there are no pairs.
QString nameFilterAt(const QStringList& nameFilters, int index);

} // namespace platform
