// The text of a dump script: header, database lines, and per table its structure
// and its rows as INSERT statements.
#include "mysqlaccess/dump/mysqldump.h"

#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/utils/vxstringlist.h"

#include <QRegularExpression>

namespace mysqlaccess {
namespace {

constexpr quint32 kFirstWithTableOptions = 32300; // above: 3.23.1
constexpr quint32 kFirstWithCharsets = 40100;     // 4.1.0
constexpr quint32 kFirstWithShowWhere = 50003;    // 5.0.3

constexpr int kLabelWidth = 23;
constexpr int kProgressEveryRows = 200;
const QString kIndent = QStringLiteral("   ");
const QString kHeaderDatePattern = QStringLiteral("yyyy/mm/dd hh:nn:ss");

QString label(const char* text)
{
    return QString::fromLatin1(text).leftJustified(kLabelWidth, QLatin1Char(' '));
}

// A header value may not end the comment it stands in.
QString headerValue(QString value)
{
    return value.replace(QStringLiteral("*/"), QStringLiteral("* /"));
}

void appendHex(QByteArray& out, const char* bytes, unsigned long length)
{
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype start = out.size();
    out.resize(start + 2 + 2 * static_cast<qsizetype>(length));
    char* p = out.data() + start;
    *p++ = '0';
    *p++ = 'x';
    for (unsigned long i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        *p++ = digits[b >> 4];
        *p++ = digits[b & 0x0F];
    }
}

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

bool hasWord(const QString& options, const QString& word)
{
    const QStringList parts = options.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part.section(QLatin1Char('='), 0, 0).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void TMySQLDump::WriteHeader()
{
    beginUpdate();
    add(QStringLiteral("/*"));
    add(QStringLiteral("Quarim Dump"));
    add(label("Source Host:") + headerValue(m_source->Host()));
    add(label("Source Server Version:") + headerValue(m_source->ServerVersion()));
    add(label("Source Database:") + headerValue(m_source->DatabaseName()));
    if (has(toDumpToServer) && m_target->Connected()) {
        add(label("Target Host:") + headerValue(m_target->Host()));
        add(label("Target Server Version:") + headerValue(m_target->ServerVersion()));
        add(label("Target Database:") + headerValue(TargetDatabase));
    }
    add(label("Date:") + nowText(kHeaderDatePattern));
    add(QStringLiteral("*/"));
    add(QString());
    if (m_source->IntVer() >= kFirstWithCharsets)
        add(QStringLiteral("set names utf8mb4 ;"));
    if (has(toCreateDatabase))
        add(QStringLiteral("create database ") + quoted(TargetDatabase) + QStringLiteral(" ;"));
    if (!has(toDumpToServer) || has(toCreateDatabase))
        add(QStringLiteral("use ") + quoted(TargetDatabase) + QStringLiteral(" ;"));
    endUpdate();
}

void TMySQLDump::DumpStructure(const QString& table)
{
    const QString name = quoted(table);
    beginUpdate();
    add(CommentLine);
    add(FormatText(StructureComment, {table}));
    add(CommentLine);
    if (has(toDropTables))
        add(QStringLiteral("drop table if exists ") + name + QStringLiteral(";"));
    endUpdate();
    if (m_pumpMessages)
        pump();
    if (Stop && CheckStop())
        return;
    Progress(FormatText(StructureProgress, {table}), 0, 0);

    const bool charsets = m_source->IntVer() >= kFirstWithCharsets;
    QStringList columns;
    {
        TMySQLRowReader reader(*m_source);
        reader.Open((charsets ? QStringLiteral("show full columns from ") : QStringLiteral("show columns from "))
                    + sourceQuoted(table));
        const int defaultColumn = reader.IndexOf("Default");
        while (reader.Next()) {
            QString line = kIndent + quoted(reader.Text("Field")) + QLatin1Char(' ') + reader.Text("Type");
            if (charsets && !reader.IsNull("Collation"))
                line += QStringLiteral(" collate ") + reader.Text("Collation");
            if (reader.Text("Null").toUpper() != QLatin1String("YES"))
                line += QStringLiteral(" not null");
            if (defaultColumn >= 0 && !reader.IsNull(defaultColumn)) {
                const QString value = reader.Text("Default");
                if (isExpressionDefault(value) || isLiteralDefault(reader.Text("Type"), value))
                    line += QStringLiteral(" default ") + value;
                else
                    line += QStringLiteral(" default '") + escaped(value) + QLatin1Char('\'');
            }
            if (reader.Text("Extra").toLower().contains(QLatin1String("auto_increment")))
                line += QStringLiteral(" auto_increment");
            columns << line + QLatin1Char(',');
        }
    }
    if (columns.isEmpty())
        return;
    const QStringList indexes = indexLines(table);
    const QString options
        = has(toTableCreateOptions) && m_source->IntVer() > kFirstWithTableOptions ? optionLine(table) : QString();

    QStringList lines;
    lines << QStringLiteral("create table ") + name + QStringLiteral(" (");
    lines << columns << indexes;
    QString& last = lines.last();
    last.chop(1);
    last += QLatin1Char(')');
    if (!options.isEmpty())
        lines << options;
    lines.last() += QLatin1Char(';');
    beginUpdate();
    for (const QString& line : lines)
        add(line);
    add(QString());
    endUpdate();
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

TMySQLDump::TableStatus TMySQLDump::tableStatus(const QString& table)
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
    while (reader.Next()) {}
    return status;
}

QString TMySQLDump::optionLine(const QString& table)
{
    const TableStatus status = tableStatus(table);
    if (!status.found)
        return {};
    QString line = kIndent;
    if (!status.engine.isEmpty())
        line += (m_source->IntVer() >= TMySQLServer::kFirstWithEngine ? QStringLiteral("engine=") : QStringLiteral("type="))
            + status.engine;
    if (hasWord(status.createOptions, QStringLiteral("checksum")))
        line += QStringLiteral(" checksum=1");
    if (hasWord(status.createOptions, QStringLiteral("pack_keys")))
        line += QStringLiteral(" pack_keys=1");
    if (hasWord(status.createOptions, QStringLiteral("delay_key_write")))
        line += QStringLiteral(" delay_key_write=1");
    if (m_source->IntVer() >= kFirstWithCharsets && !status.collation.isEmpty())
        line += QStringLiteral(" collate=") + status.collation;
    if (!status.comment.isEmpty())
        line += QStringLiteral(" comment='") + escaped(status.comment) + QLatin1Char('\'');
    return line;
}

bool TMySQLDump::acceptsDelayed(const QString& table)
{
    static const QStringList engines = {QStringLiteral("MyISAM"),  QStringLiteral("Aria"), QStringLiteral("MEMORY"),
                                        QStringLiteral("ARCHIVE"), QStringLiteral("HEAP"), QStringLiteral("ISAM")};
    return engines.contains(tableStatus(table).engine, Qt::CaseInsensitive);
}

QByteArray TMySQLDump::insertHead(const QString& table, const TMySQLRowReader& reader, bool delayed)
{
    QString head = QStringLiteral("insert ") + (delayed ? m_delayedWord : QString()) + QStringLiteral(" into ") + quoted(table);
    if (has(toCompleteInsert)) {
        QStringList names;
        for (const ColumnInfo& column : reader.Columns())
            names << m_source->decode(column.name);
        if (m_namingServer->IntVer() < TMySQLServer::kFirstWithBacktickNames)
            head += QStringLiteral(" (") + TVXStringList(names).CommaText() + QStringLiteral(") values ");
        else
            head += QStringLiteral(" (") + AdmQuoteNameList(m_namingServer, names.join(QLatin1Char('\n')))
                + QStringLiteral(") values ");
    } else {
        head += QStringLiteral(" values ");
    }
    return head.toUtf8();
}

void TMySQLDump::appendEscaped(QByteArray& out, QByteArrayView bytes)
{
    if (!m_plainEscape) {
        out += m_source->EscapeBytes(bytes);
        return;
    }
    // In UTF-8 no byte of a multi-byte character is one of these, so escaping byte
    // by byte gives what the client library gives, without a buffer per value.
    for (const char c : bytes) {
        switch (c) {
        case '\0':
            out += "\\0";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\x1a':
            out += "\\Z";
            break;
        default:
            out += c;
            break;
        }
    }
}

void TMySQLDump::FieldValueText(QByteArray& out, const ColumnInfo& column, const char* value, unsigned long length)
{
    if (!value) {
        out += "null, ";
        return;
    }
    const QByteArrayView bytes(value, static_cast<qsizetype>(length));
    const bool charsets = m_source->IntVer() >= kFirstWithCharsets;
    const auto hex = [&](bool textCharset) {
        if (length == 0) {
            out += "'', ";
            return;
        }
        if (textCharset)
            out += "_utf8mb4 ";
        appendHex(out, value, length);
        out += ", ";
    };
    switch (column.type) {
    case mysqltype::kDecimal:
    case mysqltype::kNewDecimal:
    case mysqltype::kFloat:
    case mysqltype::kDouble:
    case mysqltype::kTimestamp:
    case mysqltype::kDate:
    case mysqltype::kTime:
    case mysqltype::kDateTime:
    case mysqltype::kYear:
    case mysqltype::kNewDate:
        out += '\'';
        out += bytes;
        out += "', ";
        return;
    case mysqltype::kTiny:
    case mysqltype::kShort:
    case mysqltype::kLong:
    case mysqltype::kLongLong:
    case mysqltype::kInt24:
        out += bytes;
        out += ", ";
        return;
    case mysqltype::kNull:
        return;
    case mysqltype::kVarchar:
    case mysqltype::kEnum:
    case mysqltype::kSet:
    case mysqltype::kVarString:
    case mysqltype::kString:
        if (charsets && column.charsetNr == kBinaryCharset) {
            hex(false);
            return;
        }
        out += '\'';
        appendEscaped(out, bytes);
        out += "', ";
        return;
    case mysqltype::kTinyBlob:
    case mysqltype::kMediumBlob:
    case mysqltype::kLongBlob:
    case mysqltype::kBlob:
        hex(charsets && column.charsetNr != kBinaryCharset);
        return;
    case mysqltype::kBit:
    case mysqltype::kGeometry:
        hex(false);
        return;
    default:
        appendEscaped(out, bytes);
        out += ", ";
        return;
    }
}

void TMySQLDump::DumpRecords(const QString& table)
{
    const QString name = quoted(table);
    const QString groupSize = QString::number(kGroupRows);
    int batch = 1;
    const auto progressText = [&] { return FormatText(RecordsProgress, {table, groupSize, QString::number(batch)}); };
    // Asked before the rows stream, since the connection is busy while they do.
    const bool delayed = !m_delayedWord.isEmpty() && !has(toLockTables) && acceptsDelayed(table);

    Progress(progressText(), 0, 0);
    TMySQLRowReader reader(*m_source);
    reader.Open(QStringLiteral("select * from ") + sourceQuoted(table) + QStringLiteral(" ;"));
    if (!reader.Next()) {
        beginUpdate();
        add(CommentLine);
        add(FormatText(NoRecordsComment, {table}));
        add(CommentLine);
        add(QString());
        endUpdate();
        return;
    }
    beginUpdate();
    add(CommentLine);
    add(FormatText(RecordsComment, {table}));
    add(CommentLine);
    add(QString());
    if (has(toLockTables))
        add(QStringLiteral("lock tables ") + name + QStringLiteral(" write ;"));
    add(QString());
    endUpdate();
    Progress(progressText(), kGroupRows, 0);

    const QByteArray head = insertHead(table, reader, delayed);
    const bool extended = has(toExtendedInsert);
    const std::vector<ColumnInfo>& columns = reader.Columns();
    const int columnCount = reader.ColumnCount();
    QByteArrayList group;
    QByteArray row;
    qsizetype rowCapacity = 64;
    for (;;) {
        group.clear();
        qsizetype statementBytes = 0;
        int rows = 0;
        do {
            ++rows;
            if (m_pumpMessages && rows % kProgressEveryRows == 0) {
                Progress(progressText(), kGroupRows, rows);
                pump();
            }
            if (Stop && CheckStop())
                return;
            row = QByteArray();
            row.reserve(rowCapacity);
            row += '(';
            for (int i = 0; i < columnCount; ++i) {
                const QByteArrayView raw = reader.Raw(i);
                FieldValueText(row, columns[static_cast<size_t>(i)], reader.IsNull(i) ? nullptr : raw.data(),
                               static_cast<unsigned long>(raw.size()));
            }
            if (row.endsWith(", "))
                row.chop(2);
            row += ')';
            rowCapacity = std::max<qsizetype>(rowCapacity, row.size() + 8);
            if (extended) {
                // A statement stays within the packet size every server accepts.
                if (statementBytes > 0 && statementBytes + row.size() + 4 > kMaxStatementBytes) {
                    QByteArray& lastRow = group.last();
                    lastRow.chop(2);
                    lastRow += ';';
                    statementBytes = 0;
                }
                if (statementBytes == 0) {
                    group << head;
                    statementBytes = head.size() + 2;
                }
                statementBytes += row.size() + 4;
                row += ", ";
                group << std::move(row);
            } else {
                row.prepend(head);
                row += " ;";
                group << std::move(row);
            }
        } while (rows < kGroupRows && reader.Next());
        if (extended) {
            QByteArray& lastRow = group.last();
            lastRow.chop(2);
            lastRow += ';';
        }
        beginUpdate();
        m_statements += group;
        endUpdate();
        Progress(progressText(), rows, rows);
        pump();
        ++batch;
        Progress(progressText(), 0, 0);
        if (rows < kGroupRows || !reader.Next()) {
            if (has(toLockTables)) {
                beginUpdate();
                add(QStringLiteral("unlock tables ;"));
                endUpdate();
            }
            return;
        }
    }
}

} // namespace mysqlaccess
