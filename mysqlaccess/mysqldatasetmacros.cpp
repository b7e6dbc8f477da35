// The dataset's statement templates and macros: collecting macro names, the macro
// words computed from the dataset, values as SQL literals, and the expansion with
// the filter and master/detail condition placed into a SELECT.
#include "common/hexliteral/hexliteral.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/parser/mysqlparser.h"
#include "mysqlaccess/utils/mysqlstrutils.h"

#include <QRegularExpression>

namespace mysqlaccess {
namespace {

// Field name lists and the macro brackets: names separated by commas or semicolons.
const QRegularExpression kListSeparators(QStringLiteral("[,;]+"));
const QString kNoValue = QStringLiteral("NULL");
// Quoting and escaping follow the server's version and character set.
const QString kNoServer = QStringLiteral("No server selected for open");
// Smaller bytes stay in the statement's text as hex, where its log shows them.
constexpr qsizetype kBoundFromBytes = 64 * 1024;

// The words before which the condition of a SELECT goes.
bool isClauseWord(const QString& upper)
{
    static const QStringList words = {QStringLiteral("WHERE"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
                                      QStringLiteral("ORDER"), QStringLiteral("LIMIT"), QStringLiteral("PROCEDURE")};
    return words.contains(upper);
}

QStringList namesOf(const QString& list)
{
    return list.split(kListSeparators, Qt::SkipEmptyParts);
}

// The name in a macro token: its first run of characters that are neither a
// bracket character nor a comma (brackets as MacroDel gives them, "[,]").
QString macroName(const QString& token, const QString& brackets)
{
    const QRegularExpression separators(QLatin1Char('[') + QRegularExpression::escape(brackets) + QStringLiteral("]+"));
    return token.split(separators, Qt::SkipEmptyParts).value(0);
}

QString templateText(const QString& open, const QString& close, const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('['), open).replace(QLatin1Char(']'), close);
    return result;
}

} // namespace

QString BinaryToHex(const char* bytes, qsizetype count)
{
    if (!bytes || count <= 0)
        return kNoValue;
    return QString::fromLatin1(common::hexLiteral(QByteArrayView(bytes, count)));
}

QString assignment(const QString& quotedName, const SqlValueLiteral& value)
{
    return quotedName + QLatin1Char('=') + value.text();
}

QString equalTo(const QString& expression, const SqlValueLiteral& value)
{
    return expression + QLatin1Char('=') + value.text();
}

QString equality(const QString& expression, const SqlValueLiteral& value)
{
    return QLatin1Char('(') + equalTo(expression, value) + QLatin1Char(')');
}

QString bytesEquality(const QString& expression, const SqlValueLiteral& value)
{
    return QStringLiteral("CAST(") + expression + QStringLiteral(" AS BINARY)=CAST(") + value.text()
        + QStringLiteral(" AS BINARY)");
}

// --- TMySQLMacros -----------------------------------------------------------------

TMySQLMacro* TMySQLMacros::FindMacro(const QString& name)
{
    for (TMySQLMacro& macro : m_items)
        if (macro.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &macro;
    return nullptr;
}

const TMySQLMacro* TMySQLMacros::FindMacro(const QString& name) const
{
    return const_cast<TMySQLMacros*>(this)->FindMacro(name);
}

TMySQLMacro& TMySQLMacros::MacroByName(const QString& name)
{
    TMySQLMacro* macro = FindMacro(name);
    if (!macro)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return *macro;
}

void TMySQLMacros::AssignValues(const TMySQLMacros& other)
{
    for (const TMySQLMacro& source : other.m_items)
        if (TMySQLMacro* target = FindMacro(source.Name))
            target->Value = source.Value;
}

void TMySQLMacros::ParseSQL(const QString& sql, const QString& delimiters, bool create)
{
    TBasicParser parser;
    parser.SetStandardSyntax();
    parser.SetText(sql);
    for (;;) {
        const TTokenProps& token = parser.NextToken(true);
        if (token.Kind == tkEnd)
            return;
        if (token.Kind != tkMacro)
            continue;
        const QString name = macroName(token.Text, delimiters);
        if (create && !FindMacro(name))
            m_items.push_back({name, QString()});
    }
}

// --- The dataset's templates --------------------------------------------------------

void TMySQLDatasetBase::initTemplates()
{
    m_sql = QStringList{
        templateText(m_macroOpen, m_macroClose,
                     QStringLiteral("select [$FIELDS] from [$TABLENAME] [JOIN] [WHERE] [GROUPBY] [ORDER] [LIMIT]"))};
    m_sqlUpdate = QStringList{
        templateText(m_macroOpen, m_macroClose,
                     QStringLiteral("update [$TABLENAME] set [$MODIFIED$FIELDS&VALUES] where [$PRIMARYFIELDS&VALUES]"))};
    m_sqlInsert = QStringList{
        templateText(m_macroOpen, m_macroClose, QStringLiteral("insert into [$TABLENAME] set [$MODIFIED$FIELDS&VALUES]"))};
    m_sqlDelete = QStringList{
        templateText(m_macroOpen, m_macroClose, QStringLiteral("delete from [$TABLENAME] where [$PRIMARYFIELDS&VALUES]"))};
    RebuildMacros();
}

void TMySQLDatasetBase::setTemplate(QStringList& target, const QStringList& sql)
{
    if (sql.join(QLatin1Char('\n')) == target.join(QLatin1Char('\n')))
        return;
    target = sql;
    RebuildMacros();
}

void TMySQLDatasetBase::SetSQLUpdate(const QStringList& sql)
{
    setTemplate(m_sqlUpdate, sql);
}

void TMySQLDatasetBase::SetSQLInsert(const QStringList& sql)
{
    setTemplate(m_sqlInsert, sql);
}

void TMySQLDatasetBase::SetSQLDelete(const QStringList& sql)
{
    setTemplate(m_sqlDelete, sql);
}

void TMySQLDatasetBase::SetSQLBatch(const QStringList& sql)
{
    setTemplate(m_sqlBatch, sql);
}

void TMySQLDatasetBase::SetMacroDel(const QString& value)
{
    if (value == MacroDel())
        return;
    const QStringList brackets = namesOf(value);
    m_macroOpen = brackets.value(0);
    m_macroClose = brackets.value(1);
}

void TMySQLDatasetBase::AddMacros(const QString& sql)
{
    if (m_macrosEnabled)
        m_macros.ParseSQL(sql, MacroDel(), true);
}

void TMySQLDatasetBase::RebuildMacros()
{
    if (!m_macrosEnabled)
        return;
    m_macros.Clear();
    for (const QStringList* list : {&m_sql, &m_sqlUpdate, &m_sqlInsert, &m_sqlDelete, &m_sqlBatch})
        m_macros.ParseSQL(list->join(QLatin1Char('\n')), MacroDel(), true);
}

// --- Expansion ------------------------------------------------------------------------

QString TMySQLDatasetBase::ExpandMacros(const QString& sql, bool firstPass)
{
    TBasicParser parser;
    parser.SetStandardSyntax();
    // A quoted value or name that spans lines goes to the server as it was written.
    parser.SetMultiLineStrings(true);
    parser.MacroStarts() = QStringList{m_macroOpen};
    parser.MacroEnds() = QStringList{m_macroClose};
    parser.SetText(sql);
    const auto blankFollows = [&] {
        const int next = parser.Position();
        return next < sql.size() && sql[next] == QLatin1Char(' ');
    };

    QString out;
    int words = 0;
    bool isSelect = false;
    QString condition;
    bool placed = false;
    for (;;) {
        const TTokenProps& token = parser.NextToken(false);
        if (token.Kind == tkMacro) {
            out += GetMacroValue(macroName(token.Text, MacroDel()));
            if (blankFollows())
                out += QLatin1Char(' ');
            continue;
        }
        if (token.Kind != tkWord && token.Kind != tkEnd) {
            out += token.Text;
            if (blankFollows())
                out += QLatin1Char(' ');
            continue;
        }
        if (++words == 1) {
            isSelect = token.Text.trimmed().toUpper() == QLatin1String("SELECT");
            condition = GetFilterCondition();
        }
        const QString upper = token.Text.toUpper();
        if (!firstPass && isSelect && !placed && !condition.isEmpty() && (token.Kind == tkEnd || isClauseWord(upper))) {
            if (upper == QLatin1String("WHERE")) {
                out += QStringLiteral(" WHERE ") + condition + QStringLiteral(" AND ");
            } else {
                out += QStringLiteral(" WHERE ") + condition + QLatin1Char(' ') + token.Text;
                if (blankFollows())
                    out += QLatin1Char(' ');
            }
            placed = true;
        } else {
            out += token.Text;
            if (blankFollows())
                out += QLatin1Char(' ');
        }
        if (token.Kind == tkEnd)
            break;
    }
    if (firstPass && !condition.isEmpty())
        return ExpandMacros(out, false);
    return out;
}

QString TMySQLDatasetBase::ExpandedStatement(const QString& sql)
{
    const QString expanded = ExpandMacros(sql, true);
    const qsizetype zero = expanded.indexOf(QChar(0));
    return zero < 0 ? expanded : expanded.left(zero);
}

QString TMySQLDatasetBase::GetFilterCondition()
{
    QString filter;
    if (Filtered() && !Filter().isEmpty())
        filter = QLatin1Char('(') + Filter() + QLatin1Char(')');
    if (m_masterFields.isEmpty())
        return filter;
    if (!m_server)
        throw EDatabaseError(kNoServer);
    TDataSet* master = m_masterLink.DataSet();
    const bool masterHasRows = master && master->Active() && !master->IsEmpty();
    QString pairs;
    for (const QString& pair : std::as_const(m_masterFields)) {
        const QString detail = pair.section(QLatin1Char('='), 0, 0);
        TField* masterField = masterHasRows ? master->FindField(pair.section(QLatin1Char('='), 1)) : nullptr;
        const QString column = m_server->QuoteName(detail);
        if (masterField && !masterField->IsNull())
            pairs += QLatin1Char('(') + column + QStringLiteral("='") + m_server->EscapeString(masterField->AsString())
                + QStringLiteral("') AND ");
        else
            pairs += QLatin1Char('(') + column + QStringLiteral("=NULL) AND ");
    }
    if (!pairs.isEmpty() && filter.isEmpty())
        return pairs.left(pairs.size() - 5);
    return pairs + filter;
}

// A stored value as an SQL literal, the one way every value of a dataset reaches the
// server: bytes as hex, texts (TEXT kinds too) and other values quoted and escaped,
// NULL as NULL (never confused with the empty text).
SqlValueLiteral TMySQLDatasetBase::literal(RowView row, int column, bool asShown)
{
    const std::optional<QByteArrayView> value = row.valueOrNull(column);
    if (!value)
        return SqlValueLiteral(kNoValue);
    TField* field = FindField(m_fieldInfoNames.at(column));
    if (asShown)
        return SqlValueLiteral(QLatin1Char('\'') + DecodeValue(*m_fieldInfos[size_t(column)], m_server->EscapeBytes(*value))
                               + QLatin1Char('\''));
    // Bytes go as hex (a BINARY or VARBINARY value too: as text its high bytes would
    // be re-encoded); an empty value stays '' and never becomes NULL. A text never
    // does: a bare hex literal is stored byte for byte, so the connection's UTF-8
    // would land in a koi8r or latin1 column unconverted. As a quoted literal it is
    // read in the connection's character set and converted into the column's.
    if (field && IsBinaryField(field)) {
        if (value->isEmpty())
            return SqlValueLiteral(QStringLiteral("''"));
        // A large value goes bound, once and as it is: as hex it doubles, and a
        // file of more than half the server's packet limit could not be stored.
        if (m_boundValues && value->size() >= kBoundFromBytes) {
            m_boundValues->push_back(value->toByteArray());
            return SqlValueLiteral(QStringLiteral("?"));
        }
        return bytesLiteral(*value);
    }
    const TFieldInfo& info = *m_fieldInfos[size_t(column)];
    if (const std::optional<QString> number = numberLiteral(info, *value))
        return SqlValueLiteral(*number);
    // A FLOAT compares as a double: '0.1' would miss the float nearest 0.1.
    if (info.FieldType == mysqltype::kFloat)
        return SqlValueLiteral(QLatin1Char('\'') + QString::fromLatin1(DoubleTextOfFloat(value->trimmed())) + QLatin1Char('\''));
    const QByteArray escaped = m_server->EscapeBytes(*value);
    const QString text = DecodeValue(info, escaped);
    // Bytes that are no text of the connection's character set (a file loaded into
    // a TEXT column, say) would come out of the statement's encoding as other
    // characters: they go as they are, named as that set, and the server judges them.
    if (m_server->encode(text) != escaped)
        return textHexLiteral(*value);
    return SqlValueLiteral(QLatin1Char('\'') + text + QLatin1Char('\''));
}

std::optional<QString> TMySQLDatasetBase::numberLiteral(const TFieldInfo& info, QByteArrayView value)
{
    // What a server sends is not trusted to be a number: it goes bare only when it is one.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    static const QRegularExpression floating(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    const QString text = QString::fromLatin1(value.trimmed());
    switch (info.FieldType) {
    case mysqltype::kTiny:
    case mysqltype::kShort:
    case mysqltype::kLong:
    case mysqltype::kLongLong:
    case mysqltype::kInt24:
    case mysqltype::kYear:
        if (integer.match(text).hasMatch())
            return text;
        return std::nullopt;
    case mysqltype::kDecimal:
    case mysqltype::kNewDecimal:
        // Quoted, a DECIMAL would be compared as a double.
        if (decimal.match(text).hasMatch())
            return text;
        return std::nullopt;
    default:
        break;
    }
    const bool fullDouble = info.FloatAsDouble || (info.FieldType == mysqltype::kDouble && info.WithoutDecimals());
    if (!fullDouble || !floating.match(text).hasMatch())
        return std::nullopt;
    // With an exponent the literal is a double, never a decimal rounded to one.
    return text.contains(QLatin1Char('e'), Qt::CaseInsensitive) ? text : text + QStringLiteral("e0");
}

SqlValueLiteral TMySQLDatasetBase::textHexLiteral(QByteArrayView bytes, const QString& charset) const
{
    static const QRegularExpression charsetName(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!charset.isEmpty() && !charsetName.match(charset).hasMatch())
        throw EDatabaseError(QStringLiteral("Invalid character set name: %1").arg(charset));
    return SqlValueLiteral(QLatin1Char('_') + (charset.isEmpty() ? connectionCharset() : charset) + QLatin1Char(' ')
                           + BinaryToHex(bytes.data(), bytes.size()));
}

SqlValueLiteral TMySQLDatasetBase::bytesLiteral(QByteArrayView bytes)
{
    return SqlValueLiteral(BinaryToHex(bytes.data(), bytes.size()));
}

QString TMySQLDatasetBase::serverCharsetName(const QString& name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("utf8") ? QStringLiteral("utf8mb3") : lower;
}

// The connection's character set as a name a statement may hold bare.
QString TMySQLDatasetBase::connectionCharset() const
{
    static const QRegularExpression charsetName(QStringLiteral("^[A-Za-z0-9_]+$"));
    const QString charset = m_server->CharacterSet();
    if (!charsetName.match(charset).hasMatch())
        throw EDatabaseError(QStringLiteral("Invalid character set name: %1").arg(charset));
    return charset;
}

QString TMySQLDatasetBase::columnList(bool modified, bool names, bool values)
{
    TRecInfo* record = nullptr;
    if (!GetActiveRecBuf(record))
        return {};
    const RowView row = record->row();
    QStringList parts;
    for (int i = 0; i < FieldInfoCount(); ++i) {
        const TFieldInfo& info = *m_fieldInfos[size_t(i)];
        TField* field = FindField(m_fieldInfoNames[i]);
        if (!field || field->ReadOnly() || info.Modified != modified)
            continue;
        const QString name = writtenName(info);
        if (names && values)
            parts << assignment(name, literal(row, i));
        else
            parts << (names ? name : literal(row, i).text());
    }
    return parts.join(QLatin1Char(','));
}

// "(name=old value)" for each named column that has a field, joined by AND; a NULL
// value is matched with <=>, which unlike = finds it.
QString TMySQLDatasetBase::conditionOver(const QStringList& names, RowView old)
{
    QStringList parts;
    for (const QString& name : names) {
        TField* field = FindField(name);
        if (!field)
            continue;
        const int column = field->FieldNo() - 1;
        if (column < 0 || column >= FieldInfoCount())
            continue;
        const QString quoted = writtenName(*m_fieldInfos[size_t(column)]);
        parts << (old.isNull(column) ? QLatin1Char('(') + quoted + QStringLiteral("<=>NULL)")
                                     : equality(quoted, literal(old, column)));
    }
    return parts.join(QStringLiteral(" AND "));
}

QString TMySQLDatasetBase::GetMacroValue(const QString& name)
{
    if (name == QLatin1String("$RELOAD")) {
        if (m_server)
            m_server->Reload();
        return {};
    }
    if (name == QLatin1String("$DATABASENAME"))
        return m_server ? m_server->QuoteName(m_databaseName) : m_databaseName;
    if (name == QLatin1String("$TABLENAME"))
        return m_server ? m_server->QuoteName(m_tableName) : m_tableName;
    if (name == QLatin1String("$FIELDNAME")) {
        const QString first = namesOf(m_fieldName).value(0);
        return m_server ? m_server->QuoteName(first) : first;
    }
    if (name == QLatin1String("$FIELDS")) {
        QStringList names;
        if (!DefaultFields())
            for (int i = 0; i < FieldCount(); ++i)
                if (Fields(i)->FieldKind() == fkData)
                    names << (m_server ? m_server->QuoteName(Fields(i)->FieldName()) : Fields(i)->FieldName());
        return names.isEmpty() ? tableFieldList() : names.join(QLatin1Char(','));
    }
    if (name == QLatin1String("$WHERE")) {
        const QString condition = GetFilterCondition();
        return condition.isEmpty() ? QString() : QStringLiteral("WHERE ") + condition;
    }

    TRecInfo* record = nullptr;
    const bool hasRecord = GetActiveRecBuf(record);
    const RowView current = hasRecord ? record->row() : RowView();
    const RowView old = m_oldRecord ? m_oldRecord->view() : current;
    const auto needsRecord = [&](bool yes) { return yes && !hasRecord; };
    if (hasRecord && !m_server)
        throw EDatabaseError(kNoServer);

    if (name == QLatin1String("$MODIFIED$FIELDS&VALUES"))
        return needsRecord(true) ? QString() : columnList(true, true, true);
    if (name == QLatin1String("$UNMODIFIED$FIELDS&VALUES"))
        return needsRecord(true) ? QString() : columnList(false, true, true);
    if (name == QLatin1String("$MODIFIED$FIELD$NAMES"))
        return needsRecord(true) ? QString() : columnList(true, true, false);
    if (name == QLatin1String("$UNMODIFIED$FIELD$NAMES"))
        return needsRecord(true) ? QString() : columnList(false, true, false);
    if (name == QLatin1String("$MODIFIED$FIELD$VALUES"))
        return needsRecord(true) ? QString() : columnList(true, false, true);
    if (name == QLatin1String("$UNMODIFIED$FIELD$VALUES"))
        return needsRecord(true) ? QString() : columnList(false, false, true);

    if (name == QLatin1String("$PRIMARYFIELDS&VALUES"))
        return hasRecord ? shownRowCondition(old) : QString();
    if (name == QLatin1String("$OLD$FIELDS&VALUES"))
        return hasRecord ? exactRowCondition(old).condition : QString();
    if (name == QLatin1String("$FIELDNAMES&VALUES"))
        return hasRecord ? conditionOver(namesOf(m_fieldName), old) : QString();
    if (name == QLatin1String("$UNIQUEFIELDS&VALUES"))
        return hasRecord ? conditionOver(namesOf(m_uniqueFields), old) : QString();
    if (name == QLatin1String("$MULTIFIELDS&VALUES"))
        return hasRecord ? conditionOver(namesOf(m_multipleFields), old) : QString();
    if (name == QLatin1String("$FIELDNAMES&VALUES$COMMA")) {
        if (!hasRecord)
            return {};
        QStringList parts;
        for (const QString& fieldName : namesOf(m_fieldName))
            if (TField* field = FindField(fieldName))
                parts << assignment(writtenName(*m_fieldInfos[size_t(field->FieldNo() - 1)]),
                                    literal(current, field->FieldNo() - 1));
        return parts.join(QLatin1Char(','));
    }
    if (name == QLatin1String("$FIELDNAME$VALUE")) {
        TField* field = FindField(namesOf(m_fieldName).value(0).toUpper());
        return hasRecord && field && !field->IsCalculated() ? literal(current, field->FieldNo() - 1).text() : QString();
    }
    if (name.split(QLatin1Char('$'), Qt::SkipEmptyParts).value(0) == QLatin1String("OLD")) {
        QString rest = name.mid(name.indexOf(QLatin1String("OLD")) + 3);
        while (rest.startsWith(QLatin1Char('$')))
            rest.remove(0, 1);
        TField* field = FindField(rest);
        if (field && !field->IsCalculated())
            return hasRecord ? literal(old, field->FieldNo() - 1).text() : QString();
        const TMySQLMacro* macro = m_macros.FindMacro(name);
        return macro ? macro->Value : QString();
    }
    if (TField* field = FindField(name); field && !field->IsCalculated())
        return hasRecord ? literal(current, field->FieldNo() - 1).text() : QString();
    if (const TMySQLMacro* macro = m_macros.FindMacro(name))
        return macro->Value;
    return {};
}

} // namespace mysqlaccess
