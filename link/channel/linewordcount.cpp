/*
 * Counts the words of wide text by converting it to line text with WideToOem and counting that
 * with common::CountWords.
 */
#include "link/channel/linewordcount.h"

#include "common/wordcount/countwords.h"
#include "link/channel/linetext.h"

namespace vorlink {

int CountWordsWide(QStringView text)
{
    return common::CountWords(WideToOem(text, false), common::kCountWords);
}

} // namespace vorlink
