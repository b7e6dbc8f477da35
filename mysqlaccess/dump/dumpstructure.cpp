// A table's structure block: taken from the server's own definition, or, on
// servers before "show create table", put together from its columns and indexes.
#include "common/hexliteral/hexliteral.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/mysqldump.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/dump/showncreate.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/model/createtabletext.h"
#include "mysqlaccess/names/mysqlnames.h"
#include "mysqlaccess/utils/backslashtext.h"

#include <QRegularExpression>

#include <algorithm>

namespace mysqlaccess {
namespace {

constexpr quint32 kFirstWithTableOptions = 32300;    // above: 3.23.1
constexpr quint32 kFirstWithShowCreateTable = 32320; // 3.23.20
constexpr quint32 kFirstWithDefaultsRead = 40100;    // 4.1: DEFAULT() over a derived table
constexpr quint32 kFirstWithShowWhere = 50003;       // 5.0.3
const QString kIndent = QStringLiteral("   ");

// The expression defaults the server reports unquoted (current_timestamp(), now()).
bool isExpressionDefault(const QString& value)
{
    static const QRegularExpression pattern(QStringLiteral("^(current_timestamp|now|localtime|localtimestamp)(\\(\\d*\\))?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(value).hasMatch();
}

// Defaults the server already reports as literals: a bit value (b'101'), and the
// quoted default of a BLOB or TEXT column; quoting them again would change them.
bool isLiteralDefault(const QString& type, const QString& value)
{
    static const QRegularExpression bits(QStringLiteral("^b'[01]*'$"));
    if (bits.match(value).hasMatch())
        return true;
    const bool large = type.contains(QLatin1String("blob")) || type.contains(QLatin1String("text"));
    return large && value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''));
}

// The expression of "on update ..." in a lower-cased Extra text, empty without it.
QString onUpdateText(const QString& extra)
{
    static const QRegularExpression pattern(QStringLiteral("on update ([a-z_]+(\\(\\d*\\))?)"));
    return pattern.match(extra).captured(1);
}

bool hasWord(const QString& options, const QString& word)
{
    const QStringList parts = options.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part.section(QLatin1Char('='), 0, 0).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void TMySQLDump::DumpStructure(const QString& table)
{
    const QString name = quoted(table);
    beginUpdate();
    add(CommentLine);
    add(FormatText(StructureComment, {BackslashEscaped(table)}));
    add(CommentLine);
    if (has(toDropTables))
        add(QStringLiteral("drop table if exists ") + name + QStringLiteral(";"));
    endUpdate();
    if (m_pumpMessages)
        pump();
    if (Stop && CheckStop())
        return;
    Progress(FormatText(StructureProgress, {BackslashEscaped(table)}), 0, 0);

    QStringList lines = m_source->IntVer() >= kFirstWithShowCreateTable ? shownDefinition(table) : rebuiltDefinition(table);
    if (lines.isEmpty())
        return;
    lines.last() += QLatin1Char(';');
    beginUpdate();
    for (const QString& line : std::as_const(lines))
        add(line);
    add(QString());
    endUpdate();
}

QStringList TMySQLDump::shownDefinition(const QString& table)
{
    const bool sequence = databaseFacts().sequences.contains(table);
    // Its bytes, one character each: a bytes column's default is shown as its bytes,
    // which no text carries (read as text, 00 FF became 00 EF BF BD and the reload failed).
    const QString bytes = QString::fromLatin1(showCreateBytes(
        (sequence ? QStringLiteral("show create sequence ") : QStringLiteral("show create table ")) + sourceQuoted(table),
        "Create Table"));
    std::optional<ShownCreate> shown = SplitShownCreate(bytes);
    if (!shown)
        throw Exception(QStringLiteral("The server gave no definition of ") + BackslashEscaped(table) + QStringLiteral(": ")
                        + BackslashEscaped(QString::fromUtf8(bytes.left(200).toLatin1())));
    // What is left is text; a piece that is not cannot be written so that it makes
    // the table again, and fails the run rather than arrive changed.
    const auto text = [&](const QString& piece, const char* where) {
        const QByteArray utf8 = piece.toLatin1();
        if (common::isWellFormedUtf8(utf8))
            return QString::fromUtf8(utf8);
        QByteArray line;
        for (const QByteArray& each : utf8.split('\n'))
            if (!common::isWellFormedUtf8(each)) {
                line = each.trimmed().left(200);
                break;
            }
        throw Exception(QStringLiteral("The definition of %1 holds bytes that are no UTF-8 text in its %2 (%3): the "
                                       "script cannot make it again.")
                            .arg(BackslashEscaped(table), QLatin1String(where), BackslashEscaped(QString::fromUtf8(line))));
    };
    shown->columns = text(withExactDefaults(table, shown->columns), "columns");
    const QString unreadMember = BytesMemberShownAsQuestionMark(shown->columns);
    if (!unreadMember.isEmpty())
        throw Exception(QStringLiteral("The definition of %1 shows a member of an ENUM or SET of bytes as \"?\" (%2): the "
                                       "script cannot make it again.")
                            .arg(BackslashEscaped(table), BackslashEscaped(unreadMember.left(200))));
    shown->partitioning = text(shown->partitioning, "partitioning");
    QStringList options;
    for (const QString& option : shown->options)
        if (has(toTableCreateOptions) || CarriesMeaning(option))
            options << text(option, "options");
    const QString optionText = options.isEmpty() ? QString() : QLatin1Char(' ') + options.join(QLatin1Char(' '));
    if (sequence)
        return {QStringLiteral("create sequence ") + quoted(table) + optionText};
    const QString columns = withOwnSequencesAlone(shown->columns, false);
    m_sequencesTaken.insert(table, sequencesNamed(columns));
    QStringList lines = CodeLines(columns);
    lines.first().prepend(QStringLiteral("create table ") + quoted(table) + QLatin1Char(' '));
    lines.last() += optionText;
    if (!shown->partitioning.isEmpty())
        lines << CodeLines(shown->partitioning);
    return lines;
}

// Each quoted default of a column list (its bytes, one character each) read again
// through DEFAULT(), in one statement, and written as WithExactDefaults says.
QString TMySQLDump::withExactDefaults(const QString& table, const QString& columns)
{
    const QList<QuotedDefault> defaults = QuotedColumnDefaults(columns);
    // A server without DEFAULT() over a derived table (before 4.1) has its bytes
    // defaults written as shown, in hex.
    if (defaults.isEmpty() || m_source->IntVer() < kFirstWithDefaultsRead)
        return WithExactDefaults(columns, defaults, {});
    QStringList reads;
    for (const QuotedDefault& quoted : defaults) {
        const QString value
            = QStringLiteral("default(t.") + BacktickedName(QString::fromUtf8(quoted.Column.toLatin1())) + QLatin1Char(')');
        reads << QStringLiteral("hex(cast(%1 as binary)), charset(%1), hex(convert(%1 using utf8mb4))").arg(value);
    }
    QList<std::optional<DefaultRead>> read(defaults.size());
    // The default of defaults[k], at column `at` of the reader's row.
    const auto take = [&](const TMySQLRowReader& reader, qsizetype k, int at) {
        if (reader.IsNull(at) || reader.IsNull(at + 1))
            return;
        read[k] = DefaultRead{QByteArray::fromHex(reader.Raw(at).toByteArray()), QString::fromLatin1(reader.Raw(at + 1)),
                              reader.IsNull(at + 2) ? std::nullopt
                                                    : std::optional(QByteArray::fromHex(reader.Raw(at + 2).toByteArray()))};
    };
    const auto select = [&](const QStringList& values) {
        return QStringLiteral("select ") + values.join(QLatin1Char(','))
            + QStringLiteral(" from (select 1) winzelk_one left join ") + sourceQuoted(table) + QStringLiteral(" t on 0");
    };
    bool together = true;
    {
        TMySQLRowReader reader(*m_source);
        try {
            reader.Open(select(reads));
        } catch (const EStoppedByUser&) {
            throw;
        } catch (const EDatabaseError&) {
            together = false;
        }
        if (together) {
            if (!reader.Next())
                throw Exception(QStringLiteral("The server gave no defaults of ") + BackslashEscaped(table));
            for (qsizetype k = 0; k < defaults.size(); ++k)
                take(reader, k, 3 * int(k));
            while (reader.Next()) {}
        }
    }
    // DEFAULT() needs the SELECT privilege on its column, which an account may hold
    // for some columns only: each default is then read by itself, and one refused is
    // written as SHOW CREATE TABLE showed it.
    for (qsizetype k = 0; !together && k < defaults.size(); ++k) {
        TMySQLRowReader reader(*m_source);
        try {
            reader.Open(select({reads[k]}));
        } catch (const EStoppedByUser&) {
            throw;
        } catch (const EDatabaseError&) {
            continue;
        }
        if (reader.Next())
            take(reader, k, 0);
        while (reader.Next()) {}
    }
    return WithExactDefaults(columns, defaults, read);
}

QStringList TMySQLDump::sequencesNamed(const QString& columns)
{
    static const QRegularExpression call(QStringLiteral("\\b(?:nextval|lastval|setval)\\((`(?:[^`]|``)+`(?:\\.`(?:[^`]|``)+`)?)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (QRegularExpressionMatchIterator it = call.globalMatch(columns); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QStringList TMySQLDump::sequencesTaken(const QString& table)
{
    // A table whose defaults take a sequence's values is written to under a lock only
    // with that sequence locked too; read for it when the structure was not written.
    if (const auto known = m_sequencesTaken.constFind(table); known != m_sequencesTaken.cend())
        return *known;
    QStringList names;
    if (m_source->IntVer() >= kFirstWithShowCreateTable && !databaseFacts().sequences.contains(table)) {
        const std::optional<ShownCreate> shown
            = SplitShownCreate(showCreateText(QStringLiteral("show create table ") + sourceQuoted(table), "Create Table"));
        if (shown)
            names = sequencesNamed(withOwnSequencesAlone(shown->columns, false));
    }
    m_sequencesTaken.insert(table, names);
    return names;
}

QString TMySQLDump::withOwnSequencesAlone(QString text, bool bytes) const
{
    // The server names a sequence with its database where a default or a view takes
    // its values; one of the dumped database is named alone, so the copy takes the
    // copied sequence, not the source's.
    if (!text.contains(QLatin1String("val("), Qt::CaseInsensitive))
        return text;
    QString name = BacktickedName(m_source->DatabaseName()) + QLatin1Char('.');
    if (bytes) // the text's characters are the bytes of its UTF-8
        name = QString::fromLatin1(name.toUtf8());
    const QRegularExpression call(QStringLiteral("\\b(nextval|lastval|setval)\\(") + QRegularExpression::escape(name),
                                  QRegularExpression::CaseInsensitiveOption);
    return ReplacedOutsideLiterals(text, call,
                                   [](const QRegularExpressionMatch& match) { return match.captured(1) + QLatin1Char('('); });
}

QStringList TMySQLDump::rebuiltDefinition(const QString& table)
{
    // Servers before "show create table" know nothing a column line or an index
    // line cannot say: no generated columns, checks, foreign keys or partitions.
    const std::vector<ColumnRow>& rows = columnRows(table);
    if (rows.empty())
        return {};
    QStringList lines;
    lines << QStringLiteral("create table ") + quoted(table) + QStringLiteral(" (");
    for (const ColumnRow& row : rows) {
        QString line = kIndent + quoted(row.field) + QLatin1Char(' ') + row.type;
        if (!row.collation.isEmpty())
            line += QStringLiteral(" collate ") + row.collation;
        if (row.notNull)
            line += QStringLiteral(" not null");
        if (row.hasDefault) {
            if (isExpressionDefault(row.defaultValue) || isLiteralDefault(row.type, row.defaultValue))
                line += QStringLiteral(" default ") + row.defaultValue;
            else
                line += QStringLiteral(" default '") + escaped(row.defaultValue) + QLatin1Char('\'');
        }
        if (const QString onUpdate = onUpdateText(row.extra); !onUpdate.isEmpty())
            line += QStringLiteral(" on update ") + onUpdate;
        if (row.extra.contains(QLatin1String("auto_increment")))
            line += QStringLiteral(" auto_increment");
        lines << line + QLatin1Char(',');
    }
    lines << indexLines(table);
    QString& last = lines.last();
    last.chop(1);
    last += QLatin1Char(')');
    const bool statusKnown = m_source->IntVer() > kFirstWithTableOptions;
    const bool counted = std::any_of(rows.begin(), rows.end(),
                                     [](const ColumnRow& row) { return row.extra.contains(QLatin1String("auto_increment")); });
    const TableStatus status = statusKnown && has(toTableCreateOptions) ? tableStatus(table, counted) : TableStatus();
    QString options = has(toTableCreateOptions) && statusKnown ? optionLine(status) : QString();
    // Without its counter a reloaded table would hand out used ids again.
    if (counted && !status.autoIncrement.isEmpty() && status.autoIncrement != QLatin1String("1"))
        options += (options.isEmpty() ? kIndent : QStringLiteral(" ")) + QStringLiteral("auto_increment=") + status.autoIncrement;
    if (!options.isEmpty())
        lines << options;
    return lines;
}

QStringList TMySQLDump::indexLines(const QString& table)
{
    TMySQLRowReader reader(*m_source);
    reader.Open(QStringLiteral("show index from ") + sourceQuoted(table));
    const int kindColumn = reader.IndexOf("Index_type") >= 0 ? reader.IndexOf("Index_type") : reader.IndexOf("Comment");
    const int subPartColumn = reader.IndexOf("Sub_part");
    QStringList lines;
    QString currentKey;
    bool any = false;
    const auto part = [&] {
        QString text = quoted(reader.Text("Column_name"));
        if (subPartColumn >= 0 && !reader.IsNull(subPartColumn))
            text += QLatin1Char('(') + reader.Text("Sub_part") + QLatin1Char(')');
        return text;
    };
    while (reader.Next()) {
        const QString key = reader.Text("Key_name");
        if (any && key == currentKey) {
            lines.last() += QStringLiteral(", ") + part();
            continue;
        }
        if (any)
            lines.last() += QStringLiteral("),");
        if (m_pumpMessages)
            pump();
        any = true;
        currentKey = key;
        QString line;
        if (key.compare(QLatin1String("primary"), Qt::CaseInsensitive) == 0) {
            line = kIndent + QStringLiteral("primary key");
        } else {
            QString kind;
            if (kindColumn >= 0 && !reader.IsNull(kindColumn)
                && reader.Text(reader.Columns()[static_cast<size_t>(kindColumn)].name.constData())
                        .compare(QLatin1String("fulltext"), Qt::CaseInsensitive)
                    == 0)
                kind = QStringLiteral("fulltext ");
            else if (reader.Text("Non_unique") == QLatin1String("1"))
                kind = QStringLiteral("index ");
            else
                kind = QStringLiteral("unique ");
            line = kIndent + kind + quoted(key);
        }
        lines << line + QStringLiteral(" (") + part();
    }
    if (any)
        lines.last() += QStringLiteral("),");
    return lines;
}

TMySQLDump::TableStatus TMySQLDump::tableStatus(const QString& table, bool withCounter)
{
    if (!withCounter)
        if (const auto known = databaseFacts().status.constFind(table); known != databaseFacts().status.cend())
            return *known;
    return shownTableStatus(table);
}

TMySQLDump::TableStatus TMySQLDump::shownTableStatus(const QString& table)
{
    TableStatus status;
    TMySQLRowReader reader(*m_source);
    if (m_source->IntVer() >= kFirstWithShowWhere) {
        reader.Open(QStringLiteral("show table status where Name = '") + escaped(table) + QLatin1Char('\''));
    } else {
        QString pattern = escaped(table);
        pattern.replace(QLatin1Char('_'), QStringLiteral("\\_")).replace(QLatin1Char('%'), QStringLiteral("\\%"));
        reader.Open(QStringLiteral("show table status like '") + pattern + QLatin1Char('\''));
    }
    if (!reader.Next())
        return status;
    status.found = true;
    // Servers between 4.0.18 and 4.1.1 take "engine=" but still report the column as Type.
    status.engine = reader.Text(reader.IndexOf("Engine") >= 0 ? "Engine" : "Type");
    status.createOptions = reader.Text("Create_options");
    status.comment = reader.Text("Comment");
    status.collation = reader.Text("Collation");
    status.autoIncrement = reader.Text("Auto_increment");
    while (reader.Next()) {}
    return status;
}

QString TMySQLDump::optionLine(const TableStatus& status)
{
    if (!status.found)
        return {};
    QString line = kIndent;
    if (!status.engine.isEmpty())
        line += QStringLiteral("type=") + status.engine; // "engine=" came with 4.0.18
    if (hasWord(status.createOptions, QStringLiteral("checksum")))
        line += QStringLiteral(" checksum=1");
    if (hasWord(status.createOptions, QStringLiteral("pack_keys")))
        line += QStringLiteral(" pack_keys=1");
    if (hasWord(status.createOptions, QStringLiteral("delay_key_write")))
        line += QStringLiteral(" delay_key_write=1");
    if (m_source->IntVer() >= kFirstWithCharacterSets && !status.collation.isEmpty())
        line += QStringLiteral(" collate=") + status.collation;
    if (!status.comment.isEmpty())
        line += QStringLiteral(" comment='") + escaped(status.comment) + QLatin1Char('\'');
    return line;
}

void TMySQLDump::noteHistoryLeftOut(const QString& table)
{
    // Both counts in one statement, so they see the table at the same moment.
    const QString name = sourceQuoted(table);
    TMySQLRowReader reader(*m_source);
    reader.Open(
        QStringLiteral("select (select count(*) from %1 for system_time all) - (select count(*) from %1) as history").arg(name));
    const qint64 history = reader.Next() ? reader.Text("history").toLongLong() : 0;
    while (reader.Next()) {}
    if (history <= 0)
        return;
    const QString versions = history == 1 ? QStringLiteral("1 row version") : QStringLiteral("%1 row versions").arg(history);
    m_historyLeftOut << BackslashEscaped(table) + QStringLiteral(": ") + versions;
    Log(QStringLiteral("History left out: the system-versioned table %1 keeps %2 before its current rows; the script "
                       "carries the current rows alone")
            .arg(table, versions),
        false);
}

void TMySQLDump::DumpSequencePosition(const QString& sequence)
{
    TMySQLRowReader reader(*m_source);
    reader.Open(QStringLiteral("select next_not_cached_value, cycle_count from ") + sourceQuoted(sequence));
    const bool found = reader.Next();
    const QByteArray next = found ? reader.Raw(0).toByteArray() : QByteArray();
    const QByteArray cycles = found ? reader.Raw(1).toByteArray() : QByteArray();
    while (reader.Next()) {}
    static const QRegularExpression integer(QStringLiteral("^-?\\d{1,20}$"));
    if (!integer.match(QString::fromLatin1(next)).hasMatch() || !integer.match(QString::fromLatin1(cycles)).hasMatch())
        throw Exception(QStringLiteral("The server gave no position of the sequence ") + BackslashEscaped(sequence));
    // The next value as the sequence would hand it out (the rest of its cache is
    // passed over, never given twice), and the rounds of a cycling one.
    beginUpdate();
    add(CommentLine);
    add(FormatText(RecordsComment, {BackslashEscaped(sequence)}));
    add(CommentLine);
    add(QString());
    add(QStringLiteral("do setval(") + quoted(sequence) + QStringLiteral(", ") + QString::fromLatin1(next)
        + QStringLiteral(", 0, ") + QString::fromLatin1(cycles) + QStringLiteral(") ;"));
    add(QString());
    endUpdate();
}

} // namespace mysqlaccess
