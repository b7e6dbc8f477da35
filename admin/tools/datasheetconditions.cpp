// The filter box's condition editor on the data sheet's rules.
#include "admin/tools/datasheetcore.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dataset/dataset.h"
#include "mysqlaccess/mysqldataset.h"
#include "platform/decimalinput.h"
#include "platform/uiservice.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace quarim {

using namespace mysqlaccess;

namespace {

// The template category a field's type suits; the rest compare as text.
QString categoryOf(TFieldType type)
{
    // Memo and BLOB fields share the Memo templates, and date-time fields use the Date ones.
    switch (type) {
    case ftMemo:
    case ftBlob:
        return QStringLiteral("Memo");
    case ftDate:
    case ftDateTime:
        return QStringLiteral("Date");
    case ftTime:
        return QStringLiteral("Time");
    default:
        return QStringLiteral("Text");
    }
}

QDate parseDate(const QString& text)
{
    // The compact form 20240305 is tried first, then 2024-03-05; anything else gives an invalid
    // date.
    QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? date : QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QTime parseTime(const QString& text)
{
    // The form 12:30:05 is tried first, then 123005.
    QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return time.isValid() ? time : QTime::fromString(text, QStringLiteral("HHmmss"));
}

} // namespace

QStringList DataSheetCore::ConditionTemplates(const QString& fieldName) const
{
    QStringList out;
    const TField* f = field(fieldName);
    if (!f)
        return out;
    const QString category = categoryOf(f->DataType());
    // Templates with no category fit every field. A caption listed under several categories
    // appears once, in template order. An unknown field gives an empty list.
    for (const FilterTemplate& t : m_filter.Templates())
        if ((t.category.isEmpty() || t.category == category) && !out.contains(t.caption))
            out << t.caption;
    return out;
}

std::optional<QVariant> DataSheetCore::ConditionValue(const QString& fieldName, const QString& text) const
{
    const TField* f = field(fieldName);
    if (!f)
        return std::nullopt;
    const QString trimmed = text.trimmed();
    // A numeric field's input goes through FilterNumberOf after normalising; text that is not a
    // number gives nullopt.
    if (IsNumericField(f->DataType())) {
        // Exactly as typed, ',' or '.' as the separator.
        const std::optional<FilterNumber> number = FilterNumberOf(platform::decimalInputText(trimmed));
        if (!number)
            return std::nullopt;
        return QVariant::fromValue(*number);
    }
    bool ok = true;
    QVariant value;
    switch (f->DataType()) {
    case ftBoolean:
        // 0 is false and any other integer is true; text that is not an integer sets ok to false,
        // and the value is refused.
        value = trimmed.toInt(&ok) != 0;
        break;
    case ftDate:
        value = parseDate(trimmed);
        ok = value.toDate().isValid();
        break;
    case ftTime:
        value = parseTime(trimmed);
        ok = value.toTime().isValid();
        break;
    case ftDateTime: {
        // The first space-separated part is the date and the next non-empty part is the time, so
        // "2024-03-05" on its own means midnight.
        const QString datePart = trimmed.section(u' ', 0, 0);
        const QString timePart = trimmed.section(u' ', 1, 1, QString::SectionSkipEmpty);
        const QDate date = parseDate(datePart);
        const QTime time = timePart.isEmpty() ? QTime(0, 0) : parseTime(timePart);
        ok = date.isValid() && time.isValid();
        value = QDateTime(date, time);
        break;
    }
    default:
        // Text stays as typed; the box escapes it when it writes the literal.
        value = text;
        break;
    }
    if (!ok)
        return std::nullopt;
    return value;
}

bool DataSheetCore::AddCondition(const QString& fieldName, const QString& templateCaption, const QString& valueText)
{
    const FilterTemplate* t = m_filter.FindTemplate(templateCaption);
    // Fails when filtering is not allowed, the field is unknown or the template caption is
    // unknown.
    if (!AllowFilter || !field(fieldName) || !t)
        return false;
    FilterItem item;
    item.dataField = fieldName;
    item.sqlField = sqlName(fieldName);
    item.templateCaption = templateCaption;
    // A template without :Value takes no value, and item.value stays empty.
    if (t->filter.contains(QStringLiteral(":Value"))) {
        // A range or a list takes its values separated by ';' (a ',' may be a decimal separator).
        const QStringList texts
            = t->shape == FilterValueShape::One ? QStringList{valueText} : valueText.split(u';', Qt::KeepEmptyParts);
        QVariantList values;
        for (const QString& text : texts) {
            const std::optional<QVariant> value = ConditionValue(fieldName, text);
            // A Range needs exactly two values: "1;5" passes, while "1" and "1;5;9" are refused
            // with the whole typed text in the message.
            if (!value || (t->shape == FilterValueShape::Range && texts.size() != 2)) {
                m_ui.messageBox(QStringLiteral("Error"),
                                QStringLiteral("'%1' is not a valid value for %2").arg(valueText, fieldName),
                                platform::MsgIcon::Error);
                return false;
            }
            values << *value;
        }
        item.value = t->shape == FilterValueShape::One ? values.front() : QVariant(values);
    }
    try {
        m_filter.AddFilter(item);
    } catch (const Exception& e) {
        m_ui.messageBox(QStringLiteral("Error"), e.message(), platform::MsgIcon::Error);
        // A condition the server refuses does not stay behind to fail every run.
        const auto change = std::exchange(m_filter.OnChange, nullptr);
        m_filter.RemoveFilter(int(m_filter.FilterItems().size()) - 1);
        m_filter.OnChange = change;
        SetupFields();
        return false;
    }
    return true;
}

void DataSheetCore::RemoveCondition(int index)
{
    // index is a position in FilterItems().
    m_filter.RemoveFilter(index);
}

} // namespace quarim
