/*
 * Test helpers: one creates the workplace, operators and config tables in a given database. The
 * other is a WorkJournal that keeps every record in memory so tests can pick out texts by record
 * type.
 */
#pragma once

#include "testsupport/privatedb.h"
#include "workstation/core/services/workjournal.h"

#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace workstation::test {

// The three tables the workplace settings write, as the schema makes them.
inline bool createWorkplaceTables(const testsupport::PrivateDb& db, const QString& database)
{
    // Every statement gets the database name as UTF-8 bytes.
    const QByteArray name = database.toUtf8();
    // The && chain stops at the first failing statement, so the tables after it are not created
    // and false is returned. All three tables use cp1251, so the tests' Cyrillic texts round trip
    // through that charset.
    return db.exec(
               "CREATE TABLE workplace (depart int NOT NULL, number int NOT NULL, name varchar(128) NOT NULL DEFAULT '',"
               " address varchar(255) NOT NULL DEFAULT '', oper_id int NOT NULL DEFAULT 0, oper_dt datetime NULL DEFAULT NULL,"
               " receipt_number int NOT NULL DEFAULT 0, admin_password varchar(255) NOT NULL DEFAULT '',"
               " cash_oper_password varchar(32) NOT NULL DEFAULT '', cash_admin_password varchar(32) NOT NULL DEFAULT '',"
               " cash_oper_number int NOT NULL DEFAULT 0, printer_type int NOT NULL DEFAULT 0,"
               " printer_index int NOT NULL DEFAULT 0, font_name varchar(64) NOT NULL DEFAULT '',"
               " font_size int NOT NULL DEFAULT 0, smena_number int NOT NULL DEFAULT 0, PRIMARY KEY (depart, number))"
               " DEFAULT CHARSET=cp1251",
               name)
        && db.exec("CREATE TABLE operators (id int NOT NULL AUTO_INCREMENT, name varchar(64) NOT NULL DEFAULT '',"
                   " oper_code int NOT NULL DEFAULT 0, cash_section int NOT NULL DEFAULT 0, PRIMARY KEY (id))"
                   " DEFAULT CHARSET=cp1251",
                   name)
        && db.exec("CREATE TABLE config (NDS int NOT NULL DEFAULT 18, time_offset int NOT NULL DEFAULT 7,"
                   " Organization varchar(255) NOT NULL DEFAULT '', Unit varchar(255) NOT NULL DEFAULT '',"
                   " Subunit varchar(255) NOT NULL DEFAULT '', mphone_prefix varchar(32) NOT NULL DEFAULT '')"
                   " DEFAULT CHARSET=cp1251",
                   name);
}

struct RecordingJournal : WorkJournal {
    std::vector<std::pair<int, QString>> records;
    void Record(int type, const QString& text) override { records.emplace_back(type, text); }
    // Traces are stored as type 5, so texts(5) returns them apart from records.
    void Trace(const QString& text) override { records.emplace_back(5, text); }
    // Returns the texts of one type in recording order; the list is empty when none match.
    QStringList texts(int type) const
    {
        QStringList out;
        for (const auto& [t, text] : records)
            if (t == type)
                out << text;
        return out;
    }
};

} // namespace workstation::test
