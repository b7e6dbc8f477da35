#pragma once

#include "importplugin/ocschema.h"

#include <QString>

namespace ilquent {

// A source column's type as its catalog declares it ("numeric(12,2)", "varchar(40)"),
// lower case; a driver that gives the bare name gets its size and digits added.
QString DeclaredSourceType(const TocColumn& source);

// "numeric(12,2) is created as double": how the created type differs from the
// declared one; empty when it is the same type. Synonyms (int and integer, numeric
// and decimal, real and double) are the same type, an integer's display width and
// a time's unstated digits of a second are no change.
QString TypeChangeNote(const TocColumn& source, const QString& createdType);

} // namespace ilquent
