#pragma once

#include "testsupport/privatedb.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// The workstation's databases, which the schema scripts create under these fixed names.
inline constexpr const char* kDemoDatabases[] = {"winzelk", "tlgdb", "winzelk_log", "winzelk_icc"};

// The schema scripts with their demo data, in the order tools/demo loads them.
QStringList demoSchemaScripts();
// Loads one script as tools/demo does (the standard client, utf8mb4 on the wire);
// `clientArguments` are added to the client's. Returns the client's complaint,
// empty on success.
QString loadSchemaScript(const PrivateDb& db, const QString& path, const QStringList& clientArguments = {});
// Drops the workstation's databases.
bool dropDemoDatabases(const PrivateDb& db);
// Drops the workstation's databases and loads every script again, failing the
// current test on an error. Tests that use it take LOCKS winzelk_schema.
bool loadDemoSchema(const PrivateDb& db);

} // namespace testsupport
