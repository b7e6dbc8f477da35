#pragma once

#include "platform/outcome.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quarim {

// The SQL editors' colouring scheme: blocks, each with named keyword groups, each
// with its words and a style text. Stored in "Quarim.sch" (format: README.md).
struct TKeywordGroup {
    QString Name;
    QString Style;
    QStringList Words;
};

struct TSyntaxBlock {
    QString Name;
    std::vector<TKeywordGroup> Groups;
};

struct TSyntaxScheme {
    std::vector<TSyntaxBlock> Blocks;

    // One block "SQL" whose "Reserved" group holds the words MariaDB reserves.
    static TSyntaxScheme defaultScheme();
    QString toText() const;
    // False for a text that is no scheme; the scheme is then unchanged.
    bool fromText(const QString& text);
    bool loadFromFile(const QString& fileName);
    platform::Outcome saveToFile(const QString& fileName) const;
};

// The words of the first block's group named "reserved" (any case; of several the
// last), lower-cased, sorted, without duplicates.
QStringList GetReservedWords(const TSyntaxScheme& scheme);

} // namespace quarim
