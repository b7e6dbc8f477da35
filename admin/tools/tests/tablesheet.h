#pragma once

#include "admin/grid/tests/guievents.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "mysqlaccess/mysqldataset.h"

#include <QApplication>
#include <QStringList>
#include <QTableView>

#include <functional>

namespace quarim::test {

// A data sheet over one table's rows as the table window shows them: shown, its
// window active (the keys' shortcuts belong to it) and the keys in its grid.
struct TableSheet {
    TableSheet(platform::UiService& ui, mysqlaccess::TMySQLServer& server, const QString& table,
               const std::function<void(mysqlaccess::TMySQLDataset&)>& prepare = {})
        : sheet(ui)
    {
        ds.SetServer(&server);
        ds.SetTableName(table);
        ds.SetSQL(QStringLiteral("select [$FIELDS] from [$TABLENAME]"));
        if (prepare)
            prepare(ds);
        sheet.resize(1200, 400);
        sheet.SetDataSet(&ds);
        sheet.UpdateLimitTail();
        sheet.SetupFields();
        sheet.show();
        QApplication::setActiveWindow(&sheet);
        sheet.Grid()->setFocus();
    }
    void keys(Qt::Key key, Qt::KeyboardModifiers mods) { quarim::test::key(sheet.Grid(), key, mods); }

    mysqlaccess::TMySQLDataset ds;
    TDataSheet sheet;
};

// A query's rows as the server has them: a row's values joined by '|', NULL as "NULL".
inline QStringList QueryRows(mysqlaccess::TMySQLServer& server, const QString& sql)
{
    mysqlaccess::TMySQLDataset check;
    check.SetServer(&server);
    check.SetSQL(sql);
    check.Open();
    QStringList out;
    for (; !check.Eof(); check.Next()) {
        QStringList values;
        for (int i = 0; i < check.FieldCount(); ++i)
            values << (check.Fields(i)->IsNull() ? QStringLiteral("NULL") : check.Fields(i)->AsString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace quarim::test
