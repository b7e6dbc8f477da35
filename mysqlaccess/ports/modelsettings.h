#pragma once

#include <QStringList>

#include <memory>

namespace mysqlaccess {

// The program-wide settings the administration model reads: the reserved words
// that decide which identifiers are quoted, and whether its connections say they
// are interactive. The program's settings store supplies them.
class ModelSettings {
public:
    virtual ~ModelSettings() = default;
    // Lower case, sorted.
    virtual QStringList reservedWords() const = 0;
    virtual bool useInteractiveClient() const = 0;
};

// Before any settings are loaded: no reserved words, interactive connections.
std::shared_ptr<ModelSettings> makeDefaultModelSettings();

} // namespace mysqlaccess
