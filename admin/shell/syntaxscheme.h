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

// What loading a scheme file came to: nothing there (missing), or why it was not
// taken (a link, pipe, device, folder, a file too large, or a text that is no
// scheme). The scheme changes only when it was loaded.
struct TSchemeFileLoad {
    bool missing = false;
    QString error;
    bool loaded() const { return !missing && error.isEmpty(); }
};

struct TSyntaxScheme {
    std::vector<TSyntaxBlock> Blocks;
    // The file read began with a byte order mark: written back with it.
    bool ByteOrderMark = false;

    // One block "SQL" whose "Reserved" group holds the words MariaDB reserves.
    static TSyntaxScheme defaultScheme();
    QString toText() const;
    // False for a text that is no scheme; the scheme is then unchanged.
    bool fromText(const QString& text);
    TSchemeFileLoad loadFromFile(const QString& fileName);
    // Owner-only, and only a regular file under the name itself, never through a link.
    platform::Outcome saveToFile(const QString& fileName) const;
};

// The words of the first block's group named "reserved" (any case; of several the
// last), lower-cased, sorted, without duplicates.
QStringList GetReservedWords(const TSyntaxScheme& scheme);

} // namespace quarim
