#pragma once

#include <QStringView>

namespace vorlink {

// The word count of the link program: words of the text as the line carries it.
int CountWordsWide(QStringView text);

} // namespace vorlink
