#pragma once

#include "workstation/core/ports/modulecommandport.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace workstation {

class DbConnection;

// One row of `paytype_script`: leaving the control named `fieldName` runs script
// `scriptNumber`.
struct PayScriptBinding {
    QString fieldName;
    int scriptNumber = 0;
};

// The field scripts of the payment window: the pay type's bindings and the script
// runner with its variables. The null object loads no bindings, so nothing runs.
class PayFieldScripts {
public:
    virtual ~PayFieldScripts() = default;
    // The bindings of a pay type in row order; nothing when they could not be read.
    virtual std::optional<std::vector<PayScriptBinding>> LoadBindings(DbConnection& connection, int payTypeCode);
    virtual ModuleCommandPort& Commands() { return m_noCommands; }

private:
    ModuleCommandPort m_noCommands; // runs nothing
};

// The bindings read from the main database, the scripts run by the module scripts.
class ModuleFieldScripts final : public PayFieldScripts {
public:
    explicit ModuleFieldScripts(std::shared_ptr<ModuleCommandPort> commands)
        : m_commands(std::move(commands))
    {
    }
    std::optional<std::vector<PayScriptBinding>> LoadBindings(DbConnection& connection, int payTypeCode) override;
    ModuleCommandPort& Commands() override { return *m_commands; }

private:
    std::shared_ptr<ModuleCommandPort> m_commands;
};

QString PayScriptBindingsSql(int payTypeCode);

// The script of the first binding whose field name, trimmed, matches the control's
// name whatever the case.
std::optional<int> FieldScriptFor(const std::vector<PayScriptBinding>& bindings, const QString& controlName);

// ISSTART: "0" for the pay codes that start a service (205-207), "1" otherwise.
QString IsStartFor(int payCode);

// Where a client-type name from a script leads among the listed client types.
struct ClientTypeLookup {
    std::optional<int> row; // the matching row of `names`
    bool fallback = false;  // none matched: the caller takes id 4
    QStringList debugLines; // the journal lines of the tries, in order
};

// The client type whose name starts with the text (any case); failing that, with
// its first word, then with the rest after that word. A text without a blank has
// one try: an empty word would match every name.
ClientTypeLookup LookUpClientType(const QStringList& names, const QString& text);

// The client type every unmatched name falls back to.
inline constexpr int kFallbackClientType = 4;

} // namespace workstation
