/*
 * Builds the SELECT text that the data sheet runs from a head, a free WHERE expression,
 * template-based conditions, sort items and two tails. ConditionText picks a template by caption,
 * puts in the column name, and renders values through Literal. Each mutator that really changes
 * filters, sorts or the free expression calls changed(). changed() reports OnChange at once or,
 * inside a BeginUpdate/EndUpdate bracket, leaves one report for the outermost EndUpdate. The head
 * and tail setters report nothing.
 */
#include "admin/tools/filterbox.h"

#include "mysqlaccess/databaseerror.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace quarim {

std::optional<FilterNumber> FilterNumberOf(const QString& text)
{
    // Accepts text such as "12", "-3.", ".5" and "+2.5E-3"; rejects "1.2.3", "e5" and empty text.
    // The trimmed text is kept, so the number is written just as typed.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    return FilterNumber{trimmed};
}

TFilterBox::TFilterBox()
{
    using enum FilterValueShape;
    // The box's own templates, beside the sheet's eight: missing values, comparisons,
    // text matches, ranges and lists. Text matches use LOCATE, LEFT and RIGHT rather
    // than LIKE, so a '%' or '_' in the value is matched as itself.
    const QString any;
    // The empty category `any` makes these templates apply to every kind of column.
    m_templates = {
        {kFilterIsEmpty, any, QStringLiteral(":Field IS NULL")},
        {kFilterIsNotEmpty, any, QStringLiteral(":Field IS NOT NULL")},
        {QStringLiteral("less than"), any, QStringLiteral(":Field < :Value")},
        {QStringLiteral("less than or equal to"), any, QStringLiteral(":Field <= :Value")},
        {QStringLiteral("greater than"), any, QStringLiteral(":Field > :Value")},
        {QStringLiteral("greater than or equal to"), any, QStringLiteral(":Field >= :Value")},
        {QStringLiteral("between"), any, QStringLiteral(":Field BETWEEN :Value1 AND :Value2"), Range},
        {QStringLiteral("not between"), any, QStringLiteral(":Field NOT BETWEEN :Value1 AND :Value2"), Range},
        {QStringLiteral("is one of"), any, QStringLiteral(":Field IN (:Value)"), List},
        {QStringLiteral("is not one of"), any, QStringLiteral(":Field NOT IN (:Value)"), List},
    };
    // FindTemplate searches by caption alone and returns the first match, so it always finds the
    // Text copies; the Memo copies carry the same SQL.
    for (const QString& category : {QStringLiteral("Text"), QStringLiteral("Memo")}) {
        m_templates.push_back({QStringLiteral("contains"), category, QStringLiteral("LOCATE(:Value, :Field) > 0")});
        m_templates.push_back({QStringLiteral("does not contain"), category, QStringLiteral("LOCATE(:Value, :Field) = 0")});
        m_templates.push_back(
            {QStringLiteral("begins with"), category, QStringLiteral("LEFT(:Field, CHAR_LENGTH(:Value)) = :Value")});
        m_templates.push_back(
            {QStringLiteral("ends with"), category, QStringLiteral("RIGHT(:Field, CHAR_LENGTH(:Value)) = :Value")});
        m_templates.push_back({QStringLiteral("like"), category, QStringLiteral(":Field LIKE :Value")});
        m_templates.push_back({QStringLiteral("not like"), category, QStringLiteral(":Field NOT LIKE :Value")});
    }
}

void TFilterBox::SetAdditionalFilter(const QString& text)
{
    // Setting the same text again reports nothing.
    if (text == m_additional)
        return;
    m_additional = text;
    changed();
}

const FilterTemplate* TFilterBox::FindTemplate(const QString& caption) const
{
    for (const FilterTemplate& t : m_templates)
        if (t.caption == caption)
            return &t;
    return nullptr;
}

void TFilterBox::AddFilter(const FilterItem& item)
{
    m_filters.push_back(item);
    changed();
}

void TFilterBox::RemoveFilter(int index)
{
    // An index out of range is ignored, with no report.
    if (index < 0 || index >= int(m_filters.size()))
        return;
    m_filters.erase(m_filters.begin() + index);
    changed();
}

void TFilterBox::ClearFilters()
{
    if (m_filters.empty())
        return;
    m_filters.clear();
    changed();
}

SortItem* TFilterBox::FindSort(const QString& dataField)
{
    // The pointer stays valid only until m_sorts is next changed.
    const auto at = std::find_if(m_sorts.begin(), m_sorts.end(), [&](const SortItem& s) { return s.dataField == dataField; });
    return at == m_sorts.end() ? nullptr : &*at;
}

void TFilterBox::AddSort(const SortItem& item)
{
    m_sorts.push_back(item);
    changed();
}

void TFilterBox::RemoveSort(const QString& dataField)
{
    const auto at = std::find_if(m_sorts.begin(), m_sorts.end(), [&](const SortItem& s) { return s.dataField == dataField; });
    if (at == m_sorts.end())
        return;
    m_sorts.erase(at);
    changed();
}

void TFilterBox::SetDescending(const QString& dataField, bool descending)
{
    SortItem* item = FindSort(dataField);
    // An unknown field, or a direction that is already set, reports nothing.
    if (!item || item->descending == descending)
        return;
    item->descending = descending;
    changed();
}

void TFilterBox::ClearSorts()
{
    if (m_sorts.empty())
        return;
    m_sorts.clear();
    changed();
}

bool TFilterBox::HasFilterOn(const QString& dataField) const
{
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const FilterItem& f) { return f.dataField == dataField; });
}

void TFilterBox::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate does nothing, since m_updates stays at 0. Only
    // the outermost end reports, and only when something changed inside the bracket.
    if (m_updates > 0 && --m_updates == 0 && m_pending) {
        m_pending = false;
        if (OnChange)
            OnChange();
    }
}

void TFilterBox::changed()
{
    if (m_updates > 0) {
        m_pending = true;
        return;
    }
    if (OnChange)
        OnChange();
}

// Renders one value as SQL text. Invalid or null values become NULL, lists become their elements'
// literals joined by commas, dates and times are quoted, and plain numbers and booleans go
// unquoted. Every other value is quoted text.
QString TFilterBox::Literal(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    // A FilterNumber is validated again here. Text that is not a plain number raises an exception
    // instead of reaching the SQL unquoted.
    if (value.metaType() == QMetaType::fromType<FilterNumber>()) {
        if (const std::optional<FilterNumber> number = FilterNumberOf(value.value<FilterNumber>().text))
            return number->text;
        throw mysqlaccess::Exception(QStringLiteral("'%1' is not a number").arg(value.value<FilterNumber>().text));
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList literals;
        for (const QVariant& element : value.toList())
            literals << Literal(element);
        return literals.join(QStringLiteral(", "));
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
    case QMetaType::QTime:
        return QLatin1Char('\'') + value.toTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\'');
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        return QLatin1Char('\'') + at.date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(' ')
            + at.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\'');
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits let the server read back the same double.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        break;
    }
    const QString text = value.toString();
    // Without EscapeText, only single quotes are doubled.
    const QString escaped = EscapeText ? EscapeText(text) : QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString TFilterBox::ConditionText(const FilterItem& item) const
{
    const FilterTemplate* t = FindTemplate(item.templateCaption);
    if (!t)
        throw mysqlaccess::Exception(QStringLiteral("Unknown filter template \"%1\"").arg(item.templateCaption));
    QString text = t->filter;
    // The SQL name is used when there is one; otherwise the data field name is used.
    text.replace(QStringLiteral(":Field"), item.sqlField.isEmpty() ? item.dataField : item.sqlField);
    // :Value1 and :Value2 are replaced before :Value, because ":Value" is a prefix of both. A
    // missing bound is an invalid QVariant and becomes NULL.
    if (t->shape == FilterValueShape::Range) {
        const QVariantList bounds = item.value.toList();
        text.replace(QStringLiteral(":Value1"), Literal(bounds.value(0)));
        text.replace(QStringLiteral(":Value2"), Literal(bounds.value(1)));
    }
    if (text.contains(QStringLiteral(":Value")))
        text.replace(QStringLiteral(":Value"), Literal(item.value));
    return text;
}

QString TFilterBox::Conditions() const
{
    QStringList parts;
    // An expression that is only blanks is dropped. The brackets stop an OR inside it from binding
    // with the other conditions.
    if (!m_additional.trimmed().isEmpty())
        parts << QLatin1Char('(') + m_additional + QLatin1Char(')');
    for (const FilterItem& item : m_filters)
        parts << QLatin1Char('(') + ConditionText(item) + QLatin1Char(')');
    return parts.join(QStringLiteral(" and "));
}

QString TFilterBox::OrderBy() const
{
    QStringList items;
    for (const SortItem& s : m_sorts) {
        const QString name = s.sqlField.isEmpty() ? s.dataField : s.sqlField;
        items << (s.descending ? name + QStringLiteral(" DESC") : name);
    }
    return items.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + items.join(QStringLiteral(", "));
}

QString TFilterBox::ComposeSQL() const
{
    QStringList parts;
    // Each part is trimmed and empty parts are skipped. For example, head "select * from t" with
    // one condition gives "select * from t WHERE (a = 1)", with no doubled blanks.
    const auto add = [&parts](const QString& part) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    };
    add(m_head);
    const QString conditions = Conditions();
    if (!conditions.isEmpty())
        add(QStringLiteral("WHERE ") + conditions);
    add(m_tail);
    add(OrderBy());
    add(m_orderByTail);
    return parts.join(QLatin1Char(' '));
}

} // namespace quarim
