#pragma once

#include "mysqlaccess/dump/mysqldump.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/testaccess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace mysqlaccess::test {

// A dump log's entries without their time stamps: "OK -> text" / "ER -> text".
QStringList logEntries(const QByteArray& log);

// A dump from the test's own database on the private server, with a folder for
// its script and log.
class DumpTest : public testsupport::TempDatabaseTest {
protected:
    // Structure and rows with every option, drop lines and extended inserts.
    static TMySQLDumpTrgOptions allOptions()
    {
        return optionBit(toCreateTables) | optionBit(toTableCreateOptions) | optionBit(toDropTables) | optionBit(toCreateRecords)
            | optionBit(toExtendedInsert);
    }
    // A dump engine on the test's database, target set to the same server.
    std::unique_ptr<TMySQLDump> makeDump(TMySQLDumpTrgOptions options, const QStringList& tables = {});
    // Statements in the test's database, ';'-separated on one line each.
    void run(const QStringList& statements);
    // The same as the server's administrator (users, grants, another definer).
    void runAsAdmin(const QStringList& statements);
    // The rows of a query as tab-joined lines, on the private server.
    QStringList query(const QString& sql, const QString& database = {});
    // The same as another user sees them.
    QStringList queryAs(const QString& user, const QString& password, const QString& sql, const QString& database = {});
    // One value of a query's first row as the server sends it, byte for byte (a
    // definition's bytes that are no text); on another server when `port` is given.
    QByteArray rawValue(const QString& sql, const QString& database, int column, unsigned port = 0);
    // CHECKSUM TABLE of each table of a database (name -> checksum).
    QStringList checksums(const QString& database, const QStringList& tables);
    // Runs a script file through the command-line client; its error output on
    // failure. What it prints goes to output when given.
    QString loadWithClient(const QString& scriptPath, const QString& database = {}, const QStringList& extraArgs = {},
                           QByteArray* output = nullptr);
    // The script with the header's date value blanked out.
    static QByteArray withoutDate(QByteArray script);
    // The lines of the script up to the first line that starts the tables.
    QByteArray expectedHeader(const QString& database, bool setNames = true) const;
    // The lines that restore the load's settings at the end of every script.
    static constexpr const char* kFooter = "/*M!100108 set explicit_defaults_for_timestamp = "
                                           "@old_explicit_defaults_for_timestamp */ ;\r\n"
                                           "/*!40103 set time_zone = @old_time_zone */ ;\r\n"
                                           "/*!40101 set sql_mode = @old_sql_mode */ ;\r\n"
                                           "/*!40014 set foreign_key_checks = @old_foreign_key_checks */ ;\r\n";
    static constexpr const char* kLoadSettings
        = "/*!40014 set @old_foreign_key_checks = @@foreign_key_checks, foreign_key_checks = 0 */ ;\r\n"
          "/*!40101 set @old_sql_mode = @@sql_mode, sql_mode = 'NO_AUTO_VALUE_ON_ZERO' */ ;\r\n"
          "/*!40103 set @old_time_zone = @@time_zone, time_zone = '+00:00' */ ;\r\n"
          "/*M!100108 set @old_explicit_defaults_for_timestamp = @@explicit_defaults_for_timestamp, "
          "explicit_defaults_for_timestamp = 1 */ ;\r\n";

    testsupport::TempFolder m_folder;
    // What the dump asks the user; every box gets its default unless queued.
    testsupport::ScriptedUi m_dumpUi;
    testsupport::TestAccess m_access{m_dumpUi};
    QString script() const { return m_folder.filePath(QStringLiteral("dump.sql")); }
    QString logFile() const { return m_folder.filePath(QStringLiteral("dump.log")); }
};

} // namespace mysqlaccess::test
