#pragma once

#include "platform/outcome.h"

#include <QString>

#include <vector>

namespace quarim {

// The SQL editors' code templates, stored in "CodeTemplates.txt" (format: README.md).
struct TCodeTemplate {
    QString Name;
    QString Description;
    QString Code; // lines separated by "\n"
};

struct TCodeTemplates {
    std::vector<TCodeTemplate> Items;
    // The file read began with a byte order mark: written back with it.
    bool ByteOrderMark = false;

    QString toText() const;
    void fromText(const QString& text);
    // A missing file is done and leaves the templates as they are; so does one that
    // is refused (a link, pipe, device, folder or one too large), with its reason.
    platform::Outcome loadFromFile(const QString& fileName);
    // Replaces only a regular file under the name itself, never through a link.
    platform::Outcome saveToFile(const QString& fileName) const;
};

} // namespace quarim
