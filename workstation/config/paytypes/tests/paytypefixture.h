#pragma once

#include "testsupport/demodatabasetest.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/services/workjournal.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace workstation::test {

struct RecordingJournal : WorkJournal {
    QStringList lines; // "type:text"
    void Record(int type, const QString& text) override { lines << QString::number(type) + QLatin1Char(':') + text; }
    void Trace(const QString&) override {}
};

// The demo installation on the private server, its payment types replaced by each
// test's own rows.
class PaytypeDbTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pointAtPrivateDb(m_connection, *s_db, QStringLiteral("winzelk"));
        m_connection.connect();
        for (const char* table : {"paytypes", "nominals", "paytype_script"})
            run(QStringLiteral("delete from ") + QLatin1String(table));
    }

    void run(const QString& sql) { m_connection.execute(sql); }
    // The first column of every row of the statement ("NULL" for NULL).
    QStringList column(const QString& sql)
    {
        QStringList values;
        for (const auto& row : m_connection.execute(sql).rows)
            values << row[0].value_or(QStringLiteral("NULL"));
        return values;
    }
    QString value(const QString& sql)
    {
        const QStringList values = column(sql);
        return values.isEmpty() ? QString() : values.first();
    }

    DbConnection m_connection;
    RecordingJournal m_journal;
};

} // namespace workstation::test
