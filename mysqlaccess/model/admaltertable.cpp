/*
 * Builds and runs the CREATE TABLE or ALTER TABLE statement for a table edited in the admin model.
 * Its inputs are lists of fields to add, change and drop, indexes to add and drop, and table
 * options. BuildCreate and BuildAlter first refuse a CHECK that would name a missing column, then
 * store the column renames in m_renames for serverExpression, then gather the statement as lines
 * in SQL. typeText, indexText and optionLines write each clause to suit the server's version.
 * CreateTable and AlterTable show a refusal in an error box. run then connects, offers the lines
 * to OnPreview, counts the fractional-second values a change would cut, executes, and reports what
 * the server altered.
 */
#include "mysqlaccess/model/admaltertable.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/createtabletext.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/readonlyquery.h"
#include "platform/uiservice.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace mysqlaccess {

namespace {

// Thresholds compared with intVer(), each choosing how or whether a clause is written. Without a
// server intVer() is 0, which falls below all of them.
constexpr quint32 kFirstWithPosition = 32201; // "first" / "after" in add column
constexpr quint32 kFirstWithDefaultDecimal = 32306;
constexpr quint32 kFirstWithOptions = 32301;
constexpr quint32 kFirstWithOptionCommas = 32328;
const QString kMyISAM = QStringLiteral("MyISAM");
const QString kTimeTypes[] = {QStringLiteral("datetime"), QStringLiteral("timestamp"), QStringLiteral("time")};

// Only the bare name matches, in any case: "DATETIME" does, "datetime(6)" does not, and neither
// does "date".
bool isTimeType(const QString& typeName)
{
    for (const QString& type : kTimeTypes)
        if (typeName.compare(type, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The types whose values are texts in a character set, which a collation belongs to.
bool isTextType(const QString& typeName)
{
    static const QStringList texts = {QStringLiteral("char"),          QStringLiteral("varchar"),
                                      QStringLiteral("tinytext"),      QStringLiteral("text"),
                                      QStringLiteral("mediumtext"),    QStringLiteral("longtext"),
                                      QStringLiteral("enum"),          QStringLiteral("set"),
                                      QStringLiteral("national char"), QStringLiteral("national varchar"),
                                      QStringLiteral("nchar"),         QStringLiteral("nvarchar")};
    // The name is trimmed and compared in any case. A byte type such as varbinary or blob is not
    // listed.
    return texts.contains(typeName.trimmed(), Qt::CaseInsensitive);
}

// The digits of a second a time type keeps: datetime(6) six, datetime none.
int fractionDigits(const TAdmField& field)
{
    // -1 marks a type without fractional seconds, which SilentlyAlteredValues skips. A negative
    // Length counts as 0 digits.
    return isTimeType(field.TypeName) && field.TypeClass == tcDateTime ? std::max(0, int(field.Length)) : -1;
}

} // namespace

// Matches current_timestamp or now, in any case, with optional parentheses holding only digits:
// "now( 3 )" matches, but "now() + 1" does not and is written as a literal or an expression
// instead.
bool IsTimestampDefault(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(current_timestamp|now)\\s*(\\(\\s*\\d*\\s*\\))?\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

// Guards the texts spliced into a statement unquoted, such as a collation or an engine. An empty
// text fails.
bool IsPlainWord(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]+$"));
    return pattern.match(text).hasMatch();
}

TAdmAlterTable::TAdmAlterTable(TAdmTable* table)
    : Table(table)
{
}

TMySQLServer* TAdmAlterTable::server() const
{
    // With no table there is no server: intVer() gives 0, quote gets a null server, and escape
    // returns the text unchanged.
    return Table ? Table->Server : nullptr;
}

quint32 TAdmAlterTable::intVer() const
{
    const TMySQLServer* s = server();
    return s ? s->IntVer() : 0;
}

QString TAdmAlterTable::quote(const QString& name) const
{
    return AdmQuoteName(server(), name);
}

QString TAdmAlterTable::escape(const QString& text) const
{
    TMySQLServer* s = server();
    return s ? s->EscapeString(text) : text;
}

// As the server wrote it: an expression, not a value typed by the user. Its texts
// come with backslash escapes, which a session without them would misread.
QString TAdmAlterTable::serverExpression(const QString& expression) const
{
    // Renames are applied first, so the expression names the columns by the names they have after
    // the statement.
    const QString renamed = RenameExpressionColumns(expression, m_renames);
    return AdmNoBackslashEscapes(server()) ? WithoutBackslashEscapes(renamed) : renamed;
}

QString TAdmAlterTable::typeText(const TAdmField& field) const
{
    // The clauses follow a fixed order: type and size, then compression, collation, nullability,
    // default, on update, auto_increment, invisibility, comment, versioning and check.
    QString text = field.TypeName;
    switch (field.TypeClass) {
    case tcInteger:
        if (field.Length > 0)
            text += QStringLiteral("(%1)").arg(field.Length);
        if (field.Unsigned)
            text += QStringLiteral(" unsigned");
        if (field.ZeroFilled)
            text += QStringLiteral(" zerofill");
        break;
    case tcFloat:
        // A float gets a size only when both its length and decimals are set. Otherwise servers
        // below kFirstWithDefaultDecimal get (10,0).
        if (field.Length > 0 && field.Decimals >= 0)
            text += QStringLiteral("(%1,%2)").arg(field.Length).arg(field.Decimals);
        else if (intVer() < kFirstWithDefaultDecimal)
            text += QStringLiteral("(10,0)");
        // A new column as a changed one: "unsigned" is the type's, whichever clause.
        if (field.Unsigned)
            text += QStringLiteral(" unsigned");
        if (field.ZeroFilled)
            text += QStringLiteral(" zerofill");
        break;
    case tcCharacter:
        // A character type with no length is written with 50.
        text += QStringLiteral("(%1)").arg(field.Length > 0 ? field.Length : 50);
        if (field.Binary)
            text += QStringLiteral(" binary");
        break;
    case tcDateTime:
        // Fractional seconds of the time types.
        if (field.Length > 0 && isTimeType(field.TypeName))
            text += QStringLiteral("(%1)").arg(field.Length);
        break;
    case tcSet:
    case tcEnum:
        // An empty value list is written as ('') so the clause still parses.
        text += field.Values.trimmed().isEmpty() ? QStringLiteral("('')") : QStringLiteral("(") + field.Values + QLatin1Char(')');
        break;
    default:
        break;
    }
    if (field.Compressed)
        text += QStringLiteral(" compressed");
    // A collation is a text's: kept on a column changed to bytes (varbinary, blob),
    // the server would make it a text column again.
    if (!field.Collation.isEmpty() && IsPlainWord(field.Collation) && isTextType(field.TypeName))
        text += QStringLiteral(" collate ") + field.Collation;
    text += field.AllowNulls ? QStringLiteral(" null") : QStringLiteral(" not null");
    // An auto_increment column never gets a default.
    if ((field.HasDefault || !field.Default.isEmpty()) && !field.AutoInc) {
        // Escaped into the statement only: the item keeps what was typed.
        if (!field.DefaultLiteral.isEmpty() && !field.DefaultIsExpression && field.Default == field.LoadedDefault)
            text += QStringLiteral(" default ") + field.DefaultLiteral;
        else if (IsTimestampDefault(field.Default))
            text += QStringLiteral(" default ") + field.Default.trimmed();
        else if (field.DefaultIsExpression)
            text += QStringLiteral(" default (") + serverExpression(field.Default) + QLatin1Char(')');
        else
            text += QStringLiteral(" default '") + escape(field.Default) + QLatin1Char('\'');
    }
    // An on-update text is written only when it is a timestamp function. Any other text is left
    // out.
    if (!field.OnUpdate.isEmpty() && IsTimestampDefault(field.OnUpdate))
        text += QStringLiteral(" on update ") + field.OnUpdate.trimmed();
    // auto_increment is written only on an integer column.
    if (field.TypeClass == tcInteger && field.AutoInc)
        text += QStringLiteral(" auto_increment");
    if (field.Invisible)
        text += QStringLiteral(" invisible");
    if (!field.Comment.isEmpty())
        text += QStringLiteral(" comment '") + escape(field.Comment) + QLatin1Char('\'');
    // Left unsaid, the change would put the column under the table's versioning.
    if (field.WithoutVersioning)
        text += QStringLiteral(" without system versioning");
    if (!field.Check.isEmpty())
        text += QStringLiteral(" check (") + serverExpression(field.Check) + QLatin1Char(')');
    return text;
}

QString TAdmAlterTable::columnText(const TAdmField& field, const QString& prefix) const
{
    // In ALTER the prefix is "add column "; in CREATE it is empty, which leaves only blanks before
    // the name.
    return QLatin1Char(' ') + prefix + QLatin1Char(' ') + quote(field.Name) + QLatin1Char(' ') + typeText(field);
}

QString TAdmAlterTable::changeColumnText(const TAdmField& field) const
{
    // The old name and then the new one. An unrenamed column repeats its name.
    return QStringLiteral("change column ") + quote(field.OldName) + QLatin1Char(' ') + quote(field.Name) + QLatin1Char(' ')
        + typeText(field);
}

// The add word is written only inside ALTER. A primary key is never named, and a SubPart gives a
// prefix length such as name(10).
QString TAdmAlterTable::indexText(const TAdmIndex& index, bool add) const
{
    QString text;
    const QString addWord = add ? QStringLiteral(" add") : QString();
    switch (index.Kind) {
    case ikPrimary:
        text = addWord + QStringLiteral(" primary key ");
        break;
    case ikUnique:
        text = addWord + QStringLiteral(" unique ");
        break;
    case ikFulltext:
        text = addWord + QStringLiteral(" fulltext ");
        break;
    default:
        text = addWord + QStringLiteral(" index ");
        break;
    }
    if (index.Kind != ikPrimary && !index.Name.isEmpty())
        text += quote(index.Name);
    QStringList columns;
    for (int i = 0; i < index.Fields.Count(); ++i) {
        const TAdmIndexField* column = index.Fields.GetItem(i);
        QString entry = quote(column->ColumnName);
        if (!column->SubPart.isEmpty())
            entry += QLatin1Char('(') + column->SubPart + QLatin1Char(')');
        columns << entry;
    }
    return text + QLatin1Char('(') + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList TAdmAlterTable::optionLines() const
{
    QStringList lines;
    // Servers below kFirstWithOptions get no options at all.
    if (intVer() < kFirstWithOptions)
        return lines;
    if (!TableType.isEmpty()) {
        if (!IsPlainWord(TableType))
            throw Exception(QStringLiteral("Invalid table type \"%1\".").arg(TableType));
        // The engine is written as engine= from kFirstWithEngine on, and as type= below it.
        lines << (intVer() >= TMySQLServer::kFirstWithEngine ? QStringLiteral("engine=") : QStringLiteral("type=")) + TableType;
    }
    if (Comment)
        lines << QStringLiteral("comment='") + escape(*Comment) + QLatin1Char('\'');
    // The engine the table has after the statement: its own when none is named.
    const QString engine = TableType.isEmpty() && Table ? Table->Type : TableType;
    // These options are written only when the table ends up MyISAM, and the name is compared with
    // exact case.
    if (engine == kMyISAM) {
        bool ok = false;
        // Written only when the text is a nonzero integer, so blank, "0" or "abc" gives nothing.
        const qint64 next = AutoIncrement.trimmed().toLongLong(&ok);
        if (ok && next != 0)
            lines << QStringLiteral("auto_increment=") + QString::number(next);
        // Checksum and DelayKeyWrite are written only when they hold exactly one character, such
        // as "1".
        if (Checksum.size() == 1)
            lines << QStringLiteral("checksum=") + Checksum;
        if (DelayKeyWrite.size() == 1)
            lines << QStringLiteral("delay_key_write=") + DelayKeyWrite;
    }
    return lines;
}

// Maps each renamed column's old name (by ColumnKey) to its new one. AddFields is included because
// a field taken from another table carries its source name in OldName.
QHash<QString, QString> TAdmAlterTable::renamedColumns() const
{
    QHash<QString, QString> renames;
    for (const TAdmFields* fields : {&ChangeFields, &AddFields})
        for (int i = 0; i < fields->Count(); ++i) {
            const TAdmField* field = fields->GetItem(i);
            if (!field->OldName.isEmpty() && field->OldName != field->Name)
                renames.insert(ColumnKey(field->OldName), field->Name);
        }
    return renames;
}

namespace {

QString droppedNamedText(const QString& column, const QString& owner)
{
    return QStringLiteral("Column \"%1\" cannot be dropped: %2 names it.").arg(column, owner);
}

QString columnCheckText(const QString& column)
{
    return QStringLiteral("the CHECK of column \"%1\"").arg(column);
}

} // namespace

// The server refuses to drop a column that a CHECK of a column it keeps names, or a
// table's CHECK that also names a column it keeps ("Unknown column ... in 'CHECK'").
void TAdmAlterTable::refuseDroppingNamedColumns() const
{
    // For example, with a dropped, b changed to a, and a CHECK naming a, a is taken off the set,
    // since the name still exists after the statement.
    QSet<QString> dropped;
    for (int i = 0; i < DropFields.Count(); ++i)
        dropped.insert(ColumnKey(DropFields.GetItem(i)->OldName));
    // A name the statement gives a column again is there for the CHECK to name.
    for (const TAdmFields* fields : {&ChangeFields, &AddFields})
        for (int i = 0; i < fields->Count(); ++i)
            dropped.remove(ColumnKey(fields->GetItem(i)->Name));
    if (dropped.isEmpty())
        return;
    const auto checkColumnsOf = [&](const TAdmField& field) {
        // The field's own CHECK goes with it when the field itself is dropped.
        const QString owner = field.OldName.isEmpty() ? field.Name : field.OldName;
        if (dropped.contains(ColumnKey(owner)))
            return;
        for (const QString& column : ExpressionColumns(field.Check))
            if (dropped.contains(ColumnKey(column)))
                throw Exception(droppedNamedText(column, columnCheckText(field.Name)));
    };
    // Changed fields are checked with their new CHECKs, and the table's stored fields with theirs.
    // A changed field is therefore checked under both.
    for (int i = 0; i < ChangeFields.Count(); ++i)
        checkColumnsOf(*ChangeFields.GetItem(i));
    if (!Table)
        return;
    for (int i = 0; i < Table->Fields.Count(); ++i)
        checkColumnsOf(*Table->Fields.GetItem(i));
    for (const TableCheck& check : Table->Checks) {
        const QStringList columns = ExpressionColumns(check.Expression);
        const auto isDropped = [&](const QString& column) { return dropped.contains(ColumnKey(column)); };
        const auto gone = std::find_if(columns.begin(), columns.end(), isDropped);
        // A CHECK on dropped columns alone goes with them.
        if (gone != columns.end() && !std::all_of(columns.begin(), columns.end(), isDropped))
            throw Exception(droppedNamedText(*gone, QStringLiteral("the CHECK \"%1\"").arg(check.Name)));
    }
}

// A table made from another's columns keeps their CHECKs, which may name a column
// the new table leaves out.
void TAdmAlterTable::refuseChecksNamingAbsentColumns() const
{
    QSet<QString> columns;
    for (int i = 0; i < AddFields.Count(); ++i) {
        const TAdmField* field = AddFields.GetItem(i);
        // Fields are keyed by their source name, because the CHECKs they carry name the source
        // table's columns.
        columns.insert(ColumnKey(field->OldName.isEmpty() ? field->Name : field->OldName));
    }
    for (int i = 0; i < AddFields.Count(); ++i) {
        const TAdmField* field = AddFields.GetItem(i);
        for (const QString& column : ExpressionColumns(field->Check))
            if (!columns.contains(ColumnKey(column)))
                throw Exception(droppedNamedText(column, columnCheckText(field->Name)));
    }
}

QStringList TAdmAlterTable::BuildCreate()
{
    // Throws before SQL gets any line when a CHECK names an absent column.
    SQL.clear();
    refuseChecksNamingAbsentColumns();
    m_renames = renamedColumns();
    for (int i = 0; i < AddFields.Count(); ++i)
        SQL << (SQL.isEmpty() ? QString() : QStringLiteral(",")) + columnText(*AddFields.GetItem(i), QString());
    for (int i = 0; i < AddIndexes.Count(); ++i)
        SQL << (SQL.isEmpty() ? QString() : QStringLiteral(", ")) + indexText(*AddIndexes.GetItem(i), false);
    // With nothing to add the statement stays empty, and CreateTable counts that as done.
    // Otherwise Table is read unchecked below.
    if (SQL.isEmpty())
        return SQL;
    SQL.prepend(QStringLiteral("("));
    SQL.prepend(QStringLiteral("create table ") + quote(Table->Name));
    SQL << QStringLiteral(")");
    // Options follow the closing parenthesis as separate lines, with no commas.
    SQL << optionLines();
    return SQL;
}

QStringList TAdmAlterTable::BuildAlter()
{
    SQL.clear();
    refuseDroppingNamedColumns();
    m_renames = renamedColumns();
    // Puts ", " before every line but the first, so the table line prepended later needs no comma.
    const auto separated = [this](const QString& text) { return (SQL.isEmpty() ? QString() : QStringLiteral(", ")) + text; };
    for (int i = 0; i < DropFields.Count(); ++i)
        SQL << separated(QStringLiteral("drop column ") + quote(DropFields.GetItem(i)->OldName));
    for (int i = 0; i < AddFields.Count(); ++i) {
        const TAdmField* field = AddFields.GetItem(i);
        QString line = separated(columnText(*field, QStringLiteral("add column ")));
        // A position is written only from kFirstWithPosition on: "first" in any case, or after
        // that column.
        if (intVer() >= kFirstWithPosition && !field->Position.isEmpty())
            line += field->Position.compare(QLatin1String("first"), Qt::CaseInsensitive) == 0
                ? QStringLiteral(" first")
                : QStringLiteral(" after ") + quote(field->Position);
        SQL << line;
    }
    for (int i = 0; i < ChangeFields.Count(); ++i)
        SQL << separated(changeColumnText(*ChangeFields.GetItem(i)));
    for (const QString& name : std::as_const(DropIndexes))
        SQL << separated(name.compare(QLatin1String("primary"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral(" drop primary key ")
                             : QStringLiteral(" drop index ") + quote(name));
    for (int i = 0; i < AddIndexes.Count(); ++i)
        SQL << separated(indexText(*AddIndexes.GetItem(i), true));
    const bool commas = intVer() >= kFirstWithOptionCommas;
    // From kFirstWithOptionCommas on, options are comma-separated like the other changes. Below it
    // they are bare lines, joined by line breaks in run.
    for (const QString& option : optionLines())
        SQL << (commas ? separated(option) : option);
    // The options alone can make the statement nonempty.
    if (SQL.isEmpty())
        return SQL;
    SQL.prepend(QStringLiteral("alter table ") + quote(Table->Name));
    return SQL;
}

QString TAdmAlterTable::SilentlyAlteredValues() const
{
    constexpr int kMostDigits = 6;
    TMySQLServer* s = server();
    // Values are counted only for a stored, named table on a server.
    if (!s || !Table || Table->Name.isEmpty())
        return {};
    QStringList told;
    for (int i = 0; i < ChangeFields.Count(); ++i) {
        const TAdmField& changed = *ChangeFields.GetItem(i);
        const TAdmField* stored = nullptr;
        // The stored column is found by the changed field's old name, compared with exact case. A
        // changed field with no stored match is skipped.
        for (int j = 0; j < Table->Fields.Count() && !stored; ++j)
            if (Table->Fields.GetItem(j)->Name == changed.OldName)
                stored = Table->Fields.GetItem(j);
        if (!stored)
            continue;
        const int before = fractionDigits(*stored);
        const int after = fractionDigits(changed);
        // Counting runs only when the column had fractional digits and keeps fewer of them as a
        // time type.
        if (before <= 0 || after < 0 || after >= before)
            continue;
        // A value with a digit past those kept is one the change alters.
        qint64 unit = 1;
        // unit is 10 to the power of the digits cut: datetime(6) to datetime(3) gives 1000, so
        // microsecond 123456 mod 1000 = 456 counts as a row cut. Changing to datetime gives
        // 1000000, so any nonzero microsecond counts.
        for (int digit = after; digit < kMostDigits; ++digit)
            unit *= 10;
        const QString sql = QStringLiteral("select count(*) from %1 where microsecond(%2) mod %3 <> 0")
                                .arg(quote(Table->Name), quote(changed.OldName))
                                .arg(unit);
        const std::unique_ptr<TMySQLDataset> count = OpenReadOnlyQuery(*s, sql);
        // An empty result counts as no values.
        const qint64 values = count->Eof() ? 0 : count->Fields(0)->AsLargeInt();
        if (values > 0)
            told << QStringLiteral("%1 values of column %2 hold more digits of a second than %3 keeps: the change cuts "
                                   "them, and the server does not say so.")
                        .arg(values)
                        .arg(quote(changed.Name),
                             after > 0 ? changed.TypeName + QStringLiteral("(%1)").arg(after) : changed.TypeName);
    }
    return told.join(QLatin1Char('\n'));
}

bool TAdmAlterTable::CreateTable()
{
    try {
        // An empty statement is success and nothing runs. A build refusal is shown, and the call
        // returns false.
        if (BuildCreate().isEmpty())
            return true;
    } catch (const Exception& e) {
        platform::errorBox(server()->services().ui, QString(), e.message());
        return false;
    }
    return run();
}

bool TAdmAlterTable::AlterTable()
{
    try {
        // The same as CreateTable for the ALTER statement.
        if (BuildAlter().isEmpty())
            return true;
    } catch (const Exception& e) {
        platform::errorBox(server()->services().ui, QString(), e.message());
        return false;
    }
    return run();
}

bool TAdmAlterTable::run()
{
    TMySQLServer* s = server();
    try {
        // The connection is opened on demand.
        if (!s->Connected())
            s->Open();
        bool proceed = false;
        // OnPreview must set proceed to true for the statement to run. With no OnPreview set, the
        // statement runs directly.
        if (OnPreview) {
            OnPreview(SQL, proceed);
            if (!proceed)
                return false;
        }
        // Counted before the change, which leaves nothing to count.
        const QString silent = SilentlyAlteredValues();
        // A column made shorter or of another type keeps what the server made of its
        // values out of strict mode: said, as the rows it cut are not shown here.
        const WriteOutcome outcome = s->ExecWrite(SQL.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QStringList told;
        // The server's report and the counted cuts are shown together in a single warning.
        if (outcome.changes.any())
            told << outcome.changes.text();
        if (!silent.isEmpty())
            told << silent;
        if (!told.isEmpty())
            s->services().ui.messageBox(QStringLiteral("Information"), told.join(QLatin1Char('\n')), platform::MsgIcon::Warning);
        return true;
    } catch (const Exception& e) {
        platform::errorBox(server()->services().ui, QString(), e.message());
        return false;
    }
}

} // namespace mysqlaccess
