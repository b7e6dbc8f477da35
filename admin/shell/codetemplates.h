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

    QString toText() const;
    void fromText(const QString& text);
    // False when the file cannot be read or written; the templates stay as they are.
    bool loadFromFile(const QString& fileName);
    platform::Outcome saveToFile(const QString& fileName) const;
};

} // namespace quarim
