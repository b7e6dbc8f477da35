#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace quarim {

// How many values a template takes from the value box: one (:Value), a range of
// two separated by ';' (:Value1 and :Value2), or a list separated by ';' (:Value
// becomes the literals joined by commas).
enum class FilterValueShape { One, Range, List };

// A filter template: its caption id, the kind of column it suits (empty: every
// kind) and its SQL with the :Field and :Value placeholders.
struct FilterTemplate {
    QString caption;
    QString category;
    QString filter;
    FilterValueShape shape = FilterValueShape::One;
};

// A number exactly as typed (DECIMAL to its last digit, BIGINT UNSIGNED past the
// signed range), written into the SQL unquoted; never through a double.
struct FilterNumber {
    QString text;
    bool operator==(const FilterNumber&) const = default;
};

// The text when it is a plain number (sign, digits, one point, exponent); none otherwise.
std::optional<FilterNumber> FilterNumberOf(const QString& text);

// Caption ids of the two templates that take no value.
inline const QString kFilterIsEmpty = QStringLiteral("is empty");
inline const QString kFilterIsNotEmpty = QStringLiteral("is not empty");

// One condition: the column's SQL name, the template's caption id and the value
// (an invalid value for the templates that take none). The name shown is the
// column's plain name.
struct FilterItem {
    QString dataField;
    QString sqlField;
    QString templateCaption;
    QVariant value;
};

struct SortItem {
    QString dataField;
    QString sqlField;
    bool descending = false;
};

// The data sheet's filter box: conditions, sort items and a free expression, from
// which it composes the SELECT the sheet runs. Every change reports OnChange, once
// per update bracket.
class TFilterBox {
public:
    TFilterBox();

    // Values become SQL literals here and only here, escaped by this function
    // (the server's escaping); without it a quote is doubled.
    std::function<QString(const QString&)> EscapeText;
    std::function<void()> OnChange;

    const QString& Head() const { return m_head; }
    void SetHead(const QString& text) { m_head = text; }
    const QString& Tail() const { return m_tail; }
    void SetTail(const QString& text) { m_tail = text; }
    const QString& OrderByTail() const { return m_orderByTail; }
    void SetOrderByTail(const QString& text) { m_orderByTail = text; }
    const QString& AdditionalFilter() const { return m_additional; }
    void SetAdditionalFilter(const QString& text);

    const std::vector<FilterTemplate>& Templates() const { return m_templates; }
    void AddTemplate(const FilterTemplate& t) { m_templates.push_back(t); }
    const FilterTemplate* FindTemplate(const QString& caption) const;

    const std::vector<FilterItem>& FilterItems() const { return m_filters; }
    void AddFilter(const FilterItem& item);
    void RemoveFilter(int index);
    void ClearFilters();
    const std::vector<SortItem>& SortItems() const { return m_sorts; }
    SortItem* FindSort(const QString& dataField);
    void AddSort(const SortItem& item);
    void RemoveSort(const QString& dataField);
    void SetDescending(const QString& dataField, bool descending);
    void ClearSorts();
    bool HasFilterOn(const QString& dataField) const;

    void BeginUpdate() { ++m_updates; }
    void EndUpdate();

    // The WHERE conditions: the free expression, then each condition in brackets,
    // joined by "and".
    QString Conditions() const;
    QString OrderBy() const;
    // Head, WHERE and conditions, tail, ORDER BY, ORDER BY tail, each after one blank.
    QString ComposeSQL() const;
    // A condition's SQL; raises for an unknown template.
    QString ConditionText(const FilterItem& item) const;
    QString Literal(const QVariant& value) const;

private:
    void changed();

    QString m_head;
    QString m_tail;
    QString m_orderByTail;
    QString m_additional;
    std::vector<FilterTemplate> m_templates;
    std::vector<FilterItem> m_filters;
    std::vector<SortItem> m_sorts;
    int m_updates = 0;
    bool m_pending = false;
};

// An update bracket that reports the change once at its end.
class FilterBoxUpdate {
public:
    explicit FilterBoxUpdate(TFilterBox& box)
        : m_box(box)
    {
        m_box.BeginUpdate();
    }
    // The change it reports re-runs the sheet, which may fail: that reaches the caller.
    ~FilterBoxUpdate() noexcept(false) { m_box.EndUpdate(); }
    FilterBoxUpdate(const FilterBoxUpdate&) = delete;
    FilterBoxUpdate& operator=(const FilterBoxUpdate&) = delete;

private:
    TFilterBox& m_box;
};

} // namespace quarim

Q_DECLARE_METATYPE(quarim::FilterNumber)
