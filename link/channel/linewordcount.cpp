#include "link/channel/linewordcount.h"

#include "link/channel/linetext.h"
#include "workstation/telegrams/wordcount/countwords.h"

namespace vorlink {

int CountWordsWide(QStringView text)
{
    return CountWords(WideToOem(text, false), kCountWords);
}

} // namespace vorlink
