#include "mysqlaccess/model/admtables.h"

#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/createtabletext.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/readonlyquery.h"

#include <QRegularExpression>

namespace mysqlaccess {
namespace {

constexpr quint32 kFirstWithFullColumns = 40100;   // collation and comment per column
constexpr quint32 kFirstWithColumnChecks = 100201; // MariaDB 10.2.1

struct TypeClassName {
    const char* name;
    quint8 typeClass;
};
constexpr TypeClassName kTypeClasses[] = {
    {"tinyint", tcInteger},   {"smallint", tcInteger},  {"mediumint", tcInteger}, {"int", tcInteger},
    {"integer", tcInteger},   {"bigint", tcInteger},    {"real", tcFloat},        {"double", tcFloat},
    {"float", tcFloat},       {"decimal", tcFloat},     {"numeric", tcFloat},     {"char", tcCharacter},
    {"varchar", tcCharacter}, {"date", tcDateTime},     {"time", tcDateTime},     {"timestamp", tcDateTime},
    {"datetime", tcDateTime}, {"tinyblob", tcBlobText}, {"blob", tcBlobText},     {"mediumblob", tcBlobText},
    {"longblob", tcBlobText}, {"tinytext", tcBlobText}, {"text", tcBlobText},     {"mediumtext", tcBlobText},
    {"longtext", tcBlobText}, {"set", tcSet},           {"enum", tcEnum},
};

// What a listed type carries after its name and its parentheses ("unsigned
// zerofill", an older server's text "binary", "/*M!100301 COMPRESSED*/"): never a
// type's own name (varbinary) nor a word of an ENUM or SET member, which runs to
// the last parenthesis.
QString typeAttributes(const QString& type)
{
    if (const qsizetype close = type.lastIndexOf(QLatin1Char(')')); close >= 0)
        return type.mid(close + 1);
    const qsizetype blank = type.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : type.mid(blank);
}

// Not empty and only "+", "-" and the digits 0 to 9 (a length or decimals in a type).
bool isIntText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!(c >= u'0' && c <= u'9') && c != QLatin1Char('+') && c != QLatin1Char('-'))
            return false;
    return true;
}

// A dataset over the table's database connection, as the loaders use it.
struct LoaderDataset {
    explicit LoaderDataset(TAdmTable& table)
    {
        SetUpReadOnlyQuery(ds);
        ds.SetServer(table.Server);
    }
    void open(const QString& sql)
    {
        ds.Close();
        ds.SetSQL(sql);
        ds.Open();
    }
    QString text(const char* column) const
    {
        TField* field = ds.FindField(QLatin1String(column));
        return field ? field->AsString() : QString();
    }
    bool has(const char* column) const { return ds.FindField(QLatin1String(column)) != nullptr; }
    bool isNull(const char* column) const
    {
        TField* field = ds.FindField(QLatin1String(column));
        return !field || field->IsNull();
    }

    TMySQLDataset ds;
};

} // namespace

void TAdmField::SetFieldType(const QString& name)
{
    TypeName = name;
    for (const TypeClassName& known : kTypeClasses)
        if (name == QLatin1String(known.name)) {
            TypeClass = known.typeClass;
            return;
        }
}

TAdmField* TAdmFields::AddItem(TAdmTable* owner)
{
    auto item = std::make_unique<TAdmField>();
    item->Table = owner;
    return append(std::move(item));
}

TAdmIndexField* TAdmIndexFields::AddItem(TAdmTable* owner)
{
    auto item = std::make_unique<TAdmIndexField>();
    item->Table = owner;
    return append(std::move(item));
}

TAdmIndex* TAdmIndexes::AddItem(TAdmTable* owner)
{
    auto item = std::make_unique<TAdmIndex>();
    item->Table = owner;
    return append(std::move(item));
}

TAdmIndex* TAdmIndexes::FindIndex(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name.toUpper() == name.toUpper())
            return GetItem(i);
    return nullptr;
}

TAdmTable* TAdmTables::AddItem(TAdmDatabase* owner)
{
    auto item = std::make_unique<TAdmTable>();
    item->Database = owner;
    item->Server = m_server;
    return append(std::move(item));
}

const QStringList& TableStatusColumns()
{
    static const QStringList columns
        = {"Type",      "Row_format",     "Rows",        "Avg_row_length", "Data_length", "Max_data_length", "Index_length",
           "Data_free", "Auto_increment", "Create_time", "Update_time",    "Check_time",  "Create_options",  "Comment"};
    return columns;
}

QString* TableStatusField(TAdmTable& t, const QString& column)
{
    QString* const fields[] = {
        &t.Type,      &t.Row_format,     &t.Rows,        &t.Avg_row_length, &t.Data_length, &t.Max_data_length, &t.Index_length,
        &t.Data_free, &t.Auto_increment, &t.Create_time, &t.Update_time,    &t.Check_time,  &t.Create_options,  &t.Comment};
    const qsizetype index = TableStatusColumns().indexOf(column);
    return index < 0 ? nullptr : fields[index];
}

// Copies the status columns of the dataset's current row; servers that name the
// storage engine "Engine" fill Type from it.
void copyTableStatus(TAdmTable& table, const TDataSet& ds)
{
    for (const QString& column : TableStatusColumns()) {
        TField* field = ds.FindField(column);
        if (!field && column == QLatin1String("Type"))
            field = ds.FindField(QStringLiteral("Engine"));
        if (field)
            *TableStatusField(table, column) = field->AsString();
    }
}

namespace {

// SHOW COLUMNS lists an expression default and a text default alike, as bare text
// (and a BLOB's or TEXT's text quoted); the catalog tells them apart.
void loadDefaults(LoaderDataset& loader, TMySQLServer& server, const QString& table, TAdmFields& fields)
{
    loader.open(server.ColumnDefaultsSql(table));
    QHash<QString, QString> defaults;
    for (; !loader.ds.Eof(); loader.ds.Next())
        if (!loader.isNull("COLUMN_DEFAULT"))
            defaults.insert(loader.text("COLUMN_NAME"), loader.text("COLUMN_DEFAULT"));
    loader.ds.Close();
    for (int i = 0; i < fields.Count(); ++i) {
        TAdmField* field = fields.GetItem(i);
        const auto found = defaults.constFind(field->Name);
        if (!field->HasDefault || found == defaults.constEnd() || *found == QLatin1String("NULL"))
            continue;
        if (const std::optional<QString> text = ServerLiteralValue(*found)) {
            field->Default = *text;
        } else {
            field->Default = *found;
            field->DefaultIsExpression = true;
        }
    }
}

// The catalog and SHOW COLUMNS write a default in their own character set, '?'
// for what it lacks (an emoji, a VARBINARY's byte 0xFF): each literal default is
// read again as the server keeps it, through DEFAULT(), shown whole and sent back
// as its bytes while the user leaves it as shown.
void loadExactDefaults(LoaderDataset& loader, TMySQLServer& server, const QString& table, TAdmFields& fields)
{
    QStringList reads;
    std::vector<TAdmField*> read;
    for (int i = 0; i < fields.Count(); ++i) {
        TAdmField* field = fields.GetItem(i);
        if (!field->HasDefault || field->DefaultIsExpression || field->Generated)
            continue;
        const QString value = QStringLiteral("default(t.") + AdmQuoteName(&server, field->Name) + QLatin1Char(')');
        reads << QStringLiteral("hex(cast(%1 as binary)), charset(%1), hex(convert(%1 using utf8mb4))").arg(value);
        read.push_back(field);
    }
    if (read.empty())
        return;
    // The outer join makes the one row of defaults whether the table has rows or not.
    const auto open = [&](const QStringList& columns) {
        loader.open(QStringLiteral("select ") + columns.join(QLatin1Char(','))
                    + QStringLiteral(" from (select 1) winzelk_one left join ") + AdmQuoteName(&server, table)
                    + QStringLiteral(" t on 0"));
        return !loader.ds.IsEmpty();
    };
    // DEFAULT() needs the SELECT privilege on its column, which an account may hold
    // for some columns only: then each default is read by itself, and one refused
    // keeps the catalog's form, as the account sees it.
    bool together = false;
    try {
        together = open(reads);
    } catch (const EStoppedByUser&) {
        throw;
    } catch (const EDatabaseError&) {
    }
    for (size_t k = 0; k < read.size(); ++k) {
        TAdmField* field = read[k];
        if (!together) {
            try {
                if (!open({reads[qsizetype(k)]}))
                    continue;
            } catch (const EStoppedByUser&) {
                throw;
            } catch (const EDatabaseError&) {
                continue;
            }
        }
        const int at = together ? 3 * int(k) : 0;
        if (loader.ds.Fields(at)->IsNull())
            continue;
        const QString hex = loader.ds.Fields(at)->AsString();
        const QString charset = loader.ds.Fields(at + 1)->AsString();
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
        if (!plainName.match(charset).hasMatch())
            continue;
        const QByteArray stored = QByteArray::fromHex(hex.toLatin1());
        const QString bytes = hex.isEmpty() ? QStringLiteral("''") : QStringLiteral("0x") + hex;
        // A default the text form carries exactly keeps that form: the server
        // writes a BLOB's or TEXT's default back as it was given.
        if (charset == QLatin1String("binary")) {
            if (server.encode(field->Default) == stored)
                continue;
            field->DefaultLiteral = bytes;
        } else {
            const QString exact = QString::fromUtf8(QByteArray::fromHex(loader.ds.Fields(at + 2)->AsString().toLatin1()));
            if (exact == field->Default && server.decode(server.encode(exact)) == exact)
                continue;
            field->DefaultLiteral = QLatin1Char('_') + charset + QLatin1Char(' ') + bytes;
            field->Default = exact;
        }
        field->LoadedDefault = field->Default;
    }
    loader.ds.Close();
}

} // namespace

bool TAdmTable::LoadFields()
{
    Fields.Clear();
    Checks.clear();
    LoaderDataset loader(*this);
    TMySQLServer& server = *Server;
    // The full listing also gives each column's collation and comment.
    loader.open((server.IntVer() >= kFirstWithFullColumns ? QStringLiteral("show full columns from ")
                                                          : QStringLiteral("show columns from "))
                + AdmQuoteName(&server, Name));
    for (; !loader.ds.Eof(); loader.ds.Next()) {
        TAdmField* field = Fields.AddItem(this);
        field->Name = loader.text("Field");
        field->OldName = field->Name;
        const QString type = loader.text("Type");
        const QString base
            = type.contains(QLatin1Char('(')) ? type.section(QLatin1Char('('), 0, 0) : type.section(QLatin1Char(' '), 0, 0);
        field->SetFieldType(base.isEmpty() ? type : base);
        field->AllowNulls = loader.text("Null") == QLatin1String("YES");
        field->AutoInc = loader.text("Extra").contains(QLatin1String("auto_increment"));
        field->Default = loader.text("Default");
        field->HasDefault = !loader.isNull("Default");
        field->Collation = loader.text("Collation");
        field->Comment = loader.text("Comment");
        const QString extra = loader.text("Extra");
        static const QRegularExpression onUpdate(QStringLiteral("on update (current_timestamp(\\(\\d*\\))?)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (const QRegularExpressionMatch match = onUpdate.match(extra); match.hasMatch())
            field->OnUpdate = match.captured(1);
        field->Generated = extra.contains(QLatin1String("generated"), Qt::CaseInsensitive)
            || extra.contains(QLatin1String("virtual"), Qt::CaseInsensitive)
            || extra.contains(QLatin1String("persistent"), Qt::CaseInsensitive);
        field->Invisible = extra.contains(QLatin1String("invisible"), Qt::CaseInsensitive);
        field->WithoutVersioning = extra.contains(QLatin1String("without system versioning"), Qt::CaseInsensitive);
        const QString attributes = typeAttributes(type);
        field->Compressed = attributes.contains(QLatin1String("compressed"), Qt::CaseInsensitive);
        field->Unsigned = attributes.contains(QLatin1String("unsigned"));
        field->ZeroFilled = attributes.contains(QLatin1String("zerofill"));
        field->Binary = attributes.contains(QLatin1String("binary"));
        const QString inner
            = type.contains(QLatin1Char('(')) ? type.section(QLatin1Char('('), 1, 1).section(QLatin1Char(')'), 0, 0) : QString();
        switch (field->TypeClass) {
        case tcInteger:
        case tcCharacter:
            if (isIntText(inner))
                field->Length = inner.toInt();
            break;
        case tcFloat: {
            const QString length = inner.section(QLatin1Char(','), 0, 0);
            const QString decimals = inner.section(QLatin1Char(','), 1, 1);
            if (isIntText(length))
                field->Length = length.toInt();
            if (isIntText(decimals))
                field->Decimals = decimals.toInt();
            break;
        }
        case tcSet:
        case tcEnum: {
            // A member may hold parentheses: the list runs to the last one. The user
            // sees and types the members as the session reads them.
            const qsizetype open = type.indexOf(QLatin1Char('('));
            const qsizetype close = type.lastIndexOf(QLatin1Char(')'));
            const QString members = open >= 0 && close > open ? type.mid(open + 1, close - open - 1) : QString();
            field->Values = AdmNoBackslashEscapes(&server) ? WithoutBackslashEscapes(members) : members;
            break;
        }
        case tcDateTime:
            // Fractional seconds of datetime(6), timestamp(3), time(2).
            if (isIntText(inner))
                field->Length = inner.toInt();
            break;
        default:
            break;
        }
    }
    loader.ds.Close();
    if (server.IntVer() >= TMySQLServer::kFirstWithQuotedDefaults) {
        loadDefaults(loader, server, Name, Fields);
        loadExactDefaults(loader, server, Name, Fields);
    }
    if (server.IntVer() >= kFirstWithColumnChecks) {
        // A CHECK shows nowhere but in the table's statement. Read with every name
        // between backticks: a session with ANSI_QUOTES or sql_quote_show_create = 0
        // writes them otherwise, and a CHECK not found would be lost by the next change.
        loader.open(QStringLiteral("set statement sql_mode = '', sql_quote_show_create = 1 for show create table ")
                    + AdmQuoteName(&server, Name));
        if (!loader.ds.IsEmpty() && loader.ds.FieldCount() > 1) {
            const QString statement = loader.ds.Fields(1)->AsString();
            const QHash<QString, QString> checks = ColumnChecks(statement);
            for (int i = 0; i < Fields.Count(); ++i)
                Fields.GetItem(i)->Check = checks.value(Fields.GetItem(i)->Name);
            Checks = TableChecks(statement);
        }
        loader.ds.Close();
    }
    if (server.IntVer() >= TMySQLServer::kFirstWithTableStatus) {
        // By the exact name: a pattern would let "_" and "%" in the name match others.
        loader.open(QStringLiteral("show table status where Name = '") + server.EscapeString(Name) + QLatin1Char('\''));
        if (!loader.ds.IsEmpty())
            copyTableStatus(*this, loader.ds);
        Checksum = Create_options.contains(QLatin1String("checksum"));
        DelayKeyWrite = Create_options.contains(QLatin1String("delay_key_write"));
        loader.ds.Close();
    }
    return true;
}

bool TAdmTable::LoadIndexes()
{
    Indexes.Clear();
    LoaderDataset loader(*this);
    loader.open(QStringLiteral("show index from ") + AdmQuoteName(Server, Name));
    QString currentKey;
    TAdmIndex* current = nullptr;
    for (; !loader.ds.Eof(); loader.ds.Next()) {
        const QString keyName = loader.text("Key_name");
        bool first = false;
        if (keyName != currentKey) {
            current = Indexes.AddItem(this);
            current->Kind = ikIndex;
            current->Name = keyName;
            if (keyName.toLower() == QLatin1String("primary"))
                current->Kind = ikPrimary;
            current->OldName = current->Name;
            currentKey = current->Name;
            if (current->Kind == ikIndex) {
                const bool unique = loader.text("Non_unique").toInt() != 1;
                if (unique)
                    current->Kind = ikUnique;
                current->Unique = unique;
            }
            // Newer servers tell a FULLTEXT index by Index_type, older ones by Comment.
            const QString kindText = loader.has("Index_type") ? loader.text("Index_type") : loader.text("Comment");
            if (kindText.toLower() == QLatin1String("fulltext"))
                current->Kind = ikFulltext;
            current->Collation = loader.text("Collation");
            current->Cardinality = loader.text("Cardinality");
            current->Packed = loader.text("Packed");
            first = true;
        }
        if (!current)
            continue;
        TAdmIndexField* column = current->Fields.AddItem(this);
        column->SeqInIndex = loader.text("Seq_in_index").toInt();
        column->ColumnName = loader.text("Column_name");
        column->IndexName = first ? current->Name : keyName;
        column->SubPart = loader.text("Sub_part");
    }
    loader.ds.Close();
    return true;
}

QString AdmQuoteName(TMySQLServer* server, const QString& name)
{
    if (!server)
        return name;
    if (server->ReservedWords().isEmpty())
        server->SetReservedWords(server->services().modelSettings->reservedWords());
    return server->QuoteName(name);
}

bool AdmNoBackslashEscapes(TMySQLServer* server)
{
    // The connection's own escaping leaves a backslash alone in such a session.
    return server && server->Connected() && server->EscapeString(QStringLiteral("\\")) == QLatin1String("\\");
}

QString AdmQuoteNameList(TMySQLServer* server, const QString& text)
{
    if (!server)
        return text;
    if (text.isEmpty())
        return {};
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList names = lines.split(QLatin1Char('\n'));
    if (names.size() > 1 && names.last().isEmpty())
        names.removeLast();
    return AdmQuoteNames(server, names);
}

QString AdmQuoteNames(TMySQLServer* server, const QStringList& names)
{
    if (names.isEmpty())
        return {};
    QStringList quoted;
    for (const QString& name : names)
        quoted << AdmQuoteName(server, name);
    return QLatin1Char(' ') + quoted.join(QLatin1Char(','));
}

} // namespace mysqlaccess
