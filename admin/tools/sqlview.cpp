#include "admin/tools/sqlview.h"

#include "admin/shell/mysqladminconsts.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "platform/replacingfile.h"
#include "platform/uiservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace quarim::sqlview {

QString PlacementSection(const QString& connectionName, const QString& databaseName)
{
    return RegKeyServers + QLatin1Char('/') + connectionName + QLatin1Char('/') + databaseName + QLatin1Char('/') + kFormPos;
}

QString Caption(const QString& connectionName, const QString& databaseName)
{
    return QStringLiteral("[SQL View] Srv: ") + connectionName + QStringLiteral(" Db: ") + databaseName;
}

QString CaptionWithFile(const QString& connectionName, const QString& databaseName, const QString& fileName)
{
    return Caption(connectionName, databaseName) + QStringLiteral(" File: ") + QFileInfo(fileName).fileName();
}

platform::FileDialogRequest SqlFileRequest(const QString& caption, const QString& folder)
{
    return {
        .caption = caption, .folder = folder, .filter = kFileFilter, .filterIndex = kFileFilterIndex, .defaultExt = kDefaultExt};
}

int SQLHistory::MeasureItem(int index) const
{
    if (index >= Count())
        return 0;
    if (index < 0)
        return kHistoryLineHeight;
    const int lines = std::max(1, std::min(kHistoryMaxLines, int(Entry(index).size())));
    return lines * kHistoryLineHeight;
}

Editability ResultEditability(const QString& primaryFields, const QStringList& tableNames,
                              const mysqlaccess::TMySQLServer* server)
{
    Editability result;
    if (primaryFields.isEmpty() || tableNames.size() != 1)
        return result;
    result.editable = true;
    result.table = server ? server->QuoteName(tableNames.front()) : tableNames.front();
    return result;
}

void PrepareResultQuery(mysqlaccess::TMySQLDataset& query, const QString& selectTemplate, const QString& rowKey)
{
    query.SetMacroDel(QStringLiteral("[,]"));
    query.SetAllFieldValues(true);
    query.SetResultType(mysqlaccess::rtLocal);
    query.SetSQL(selectTemplate);
    query.SetSQLUpdate(QStringList{QStringLiteral("update [TABLENAME] set [$MODIFIED$FIELDS&VALUES] where ") + rowKey});
    query.SetSQLInsert(
        QStringList{QStringLiteral("insert into [TABLENAME] ([$MODIFIED$FIELD$NAMES]) VALUES ([$MODIFIED$FIELD$VALUES])")});
    query.SetSQLDelete(QStringList{QStringLiteral("delete from [TABLENAME] where ") + rowKey});
}

void ApplyEditability(mysqlaccess::TMySQLDataset& query, const Editability& result)
{
    if (result.editable) {
        query.SetFieldName(query.PrimaryFields());
        query.MacroByName(QStringLiteral("TABLENAME")).Value = result.table;
    }
    query.SetReadOnly(!result.editable);
}

platform::Outcome WriteLines(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return platform::replaceFile(fileName, bytes);
}

std::optional<QStringList> ReadLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (text.isEmpty())
        return QStringList();
    return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

QString RecoveryFilePath(const QString& settingsFile)
{
    return QFileInfo(settingsFile).absoluteDir().filePath(QStringLiteral("quarim-unsaved.sql"));
}

bool AppendRecoveredSql(const QString& recoveryFile, const QString& window, const QString& text, const QDateTime& at)
{
    QFile file(recoveryFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The caption stays on its comment line whatever it holds.
    QString title = window;
    title.replace(QRegularExpression(QStringLiteral("[\\r\\n]")), QStringLiteral(" "));
    const QByteArray bytes = QStringLiteral("-- %1, not saved, kept at %2\r\n")
                                 .arg(title, at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                                 .toUtf8()
        + text.toUtf8() + "\r\n\r\n";
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace quarim::sqlview
