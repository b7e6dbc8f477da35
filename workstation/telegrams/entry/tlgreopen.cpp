// Reopening a stored telegram in the entry form and composing its annulment.
#include "workstation/telegrams/entry/tlgentry.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/telegrams/list/tlglist.h"
#include "workstation/telegrams/tariff/tlgtariff.h"

#include <QRegularExpression>

namespace workstation {

namespace {

// The category short names the annulment switches to: "С" when the annulled telegram's category is
// domestic or unknown, "СМ" when it is international.
const QString kServiceCategory = QStringLiteral("С");
const QString kServiceCategoryInternational = QStringLiteral("СМ");
// The addressee that every annulment puts into the dest field.
const QString kAnnulAddressee = QStringLiteral("ОН");

QStringList memoLinesOf(const QString& text)
{
    // CRLF is tried before a lone LF or CR, so "A\r\nB" yields two lines and not an empty one
    // between them; an empty text yields one empty line.
    return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

} // namespace

TlgSections StoredTlgRow::Sections() const
{
    // For each section of the table, a prefix P reads its position and length from the row's
    // columns P_POS and P_LEN.
    TlgSections sections;
    for (const TlgSectionInfo& info : TlgSectionTable()) {
        const QString prefix = QString::fromLatin1(info.prefix);
        sections[info.section] = TlgSectionPos{Int(prefix + QStringLiteral("_POS")), Int(prefix + QStringLiteral("_LEN"))};
    }
    return sections;
}

QString StoredTlgRow::Section(TlgSection section) const
{
    // The section table is rebuilt from the row's columns on every call, and the section is cut
    // from the row's text column.
    return TlgSectionText(Field(QStringLiteral("text")), Sections()[section]);
}

void TlgEntry::ResetTypeAndHeadline()
{
    tlgtypeClick(-1);
    NClientClick(-1);
    RefreshHeadline(true, true);
}

void TlgEntry::selectCategoryById(const QString& id)
{
    // CB_categoryChange is called only when the match differs from the current category, so
    // reselecting it does not reset the form; an id with no match leaves the category as it is.
    for (std::size_t i = 0; i < m_categories.size(); ++i)
        if (m_categories[i].id == id) {
            if (int(i) != m_category)
                CB_categoryChange(int(i));
            return;
        }
}

void TlgEntry::selectCategoryByName(const QString& shortName)
{
    // The first category with this short name wins, and an unmatched name changes nothing.
    for (std::size_t i = 0; i < m_categories.size(); ++i)
        if (m_categories[i].shortName == shortName) {
            if (int(i) != m_category)
                CB_categoryChange(int(i));
            return;
        }
}

void TlgEntry::checkStoredServices()
{
    // The form's tariff rows name the cost columns the stored row filled.
    const QString sql = m_international == 1 ? QStringLiteral("select * from mtarif") : QStringLiteral("select * from tarif");
    // If the query fails, no service is checked.
    if (DbExecSQL(&m_query, sql, 1, 1) != 0)
        return;
    for (m_query.first(); !m_query.eof(); m_query.next()) {
        const QString column = DbGetString(&m_query, QStringLiteral("tws_name"));
        // A tariff row with no column name, or whose column the stored row left at zero, checks
        // nothing; otherwise every menu item tagged with that tariff id is checked.
        if (column.isEmpty() || m_stored.Int(column) == 0)
            continue;
        const int id = DbGetInt(&m_query, QStringLiteral("id"));
        for (TlgMenuItem& item : m_services)
            if (item.tag == id)
                item.checked = true;
    }
}

void TlgEntry::checkStoredMarks(const QString& marks)
{
    // Longest names come first, so a long mark takes its text before a shorter one inside it is
    // sought: with marks "ABC" and names "ABC" and "B", "ABC" is found and removed, leaving
    // nothing for "B".
    const QString sql = m_international == 1 ? QStringLiteral("select id,name from mgrade order by length(name) desc")
                                             : QStringLiteral("select id,name from grade order by length(name) desc");
    if (DbExecSQL(&m_query, sql, 1, 1) != 0)
        return;
    QString rest = marks.toUpper();
    for (m_query.first(); !m_query.eof(); m_query.next()) {
        const QString name = DbGetString(&m_query, QStringLiteral("name")).toUpper();
        if (name.isEmpty())
            continue;
        const int at = int(rest.indexOf(name));
        if (at < 0)
            continue;
        // Only the first menu item whose hint equals the name, compared in capitals, is checked.
        for (TlgMenuItem& item : m_marks)
            if (item.hint.toUpper() == name) {
                item.checked = true;
                break;
            }
        // A shorter mark inside this one is not found again.
        rest.remove(at, name.size());
    }
}

void TlgEntry::LoadTlgFields()
{
    // A row with empty text has nothing to reopen, and the form is left untouched.
    if (m_stored.Field(QStringLiteral("text")).isEmpty())
        return;
    m_sections = m_stored.Sections();
    // The category first: switching between domestic and international resets the
    // index, the office and the marks, which the stored values then fill.
    selectCategoryById(m_stored.Field(QStringLiteral("category")));
    m_fields.memoLines = memoLinesOf(m_stored.Section(TlgSection::Text));
    const QString headline = BlankLineBreaks(m_stored.Section(TlgSection::Title));
    m_fields.headline = headline;
    HeadlineChange(headline);
    m_view.caption = QStringLiteral("ТЕЛЕГРАММА ") + headline;
    m_fields.town = m_stored.Section(TlgSection::Town);
    m_fields.province = m_stored.Section(TlgSection::Prov);
    m_fields.district = m_stored.Section(TlgSection::Distr);
    m_fields.address = m_stored.Section(TlgSection::Addres);
    m_fields.dest = m_stored.Section(TlgSection::Res);
    m_fields.signature = m_stored.Section(TlgSection::Sign);
    // The words and the sum show the stored values until GetTariffData prices the telegram again.
    m_chargeWords = m_stored.Int(QStringLiteral("words"));
    m_tariff.totalSum = m_stored.Int(QStringLiteral("summa"));
    m_view.wordsPanel = QStringLiteral("Слов ") + QString::number(m_chargeWords);
    m_view.sumPanel = QStringLiteral("Сумма ") + formatRoubles(m_tariff.totalSum);
    const int index = m_stored.Int(QStringLiteral("d_index"));
    // A zero index shows as an empty field rather than "0".
    m_fields.index = index != 0 ? QString::number(index) : QString();
    m_fields.os = m_stored.Section(TlgSection::Os);
    checkStoredServices();
    const QString marks = m_stored.Section(TlgSection::So);
    m_fields.grade = marks;
    checkStoredMarks(marks);
    // This is derived from the marks just checked, so it must follow checkStoredMarks.
    m_transKind = transKindOfCheckedMarks();
    // The loaded address stands as if chosen from the lists.
    m_lookup.SetAllChosen();
    // Priced as it stands: the region of its index, its marks, its words.
    GetTariffData();
    TextChange();
}

void TlgEntry::BuildAnnulTlg()
{
    // An annulment is built only from a row with text, like LoadTlgFields.
    if (m_stored.Field(QStringLiteral("text")).isEmpty())
        return;
    m_sections = m_stored.Sections();
    const QString categoryId = m_stored.Field(QStringLiteral("category"));
    const TlgCategory* annulled = nullptr;
    for (const TlgCategory& c : m_categories)
        if (c.id == categoryId)
            annulled = &c;
    if (!annulled)
        message(QStringLiteral("Не найдена категория с id=") + categoryId);
    // An unknown category counts as domestic.
    selectCategoryByName(annulled && annulled->international ? kServiceCategoryInternational : kServiceCategory);
    // The memo's first line quotes the annulled telegram, as cash section + " ОТ " + send date +
    // address + dest, and its second line is "АННУЛИРУЙТЕ"; memoLinesOf splits the two at the
    // CRLF.
    m_fields.memoLines = memoLinesOf(m_stored.Section(TlgSection::Cash) + QStringLiteral(" ОТ ")
                                     + m_stored.Field(QStringLiteral("short_date_send")) + QLatin1Char(' ')
                                     + m_stored.Section(TlgSection::Addres) + QLatin1Char(' ') + m_stored.Section(TlgSection::Res)
                                     + QStringLiteral("\r\nАННУЛИРУЙТЕ"));
    m_fields.headline = BlankLineBreaks(m_stored.Section(TlgSection::Title));
    m_fields.grade = m_stored.Section(TlgSection::So);
    m_fields.os = m_stored.Section(TlgSection::Os);
    m_fields.town = m_stored.Section(TlgSection::Town);
    m_fields.province = m_stored.Section(TlgSection::Prov);
    // The district and the street address are not carried into the annulment.
    m_fields.district.clear();
    m_fields.address.clear();
    m_fields.dest = kAnnulAddressee;
    // Without an operator source, the signature is "ОПР " followed by an empty name.
    const TlgOperator op = m_s.oper ? m_s.oper() : TlgOperator{};
    m_fields.signature = QStringLiteral("ОПР ") + op.name;
    // The index is taken as the field's text, without the zero check that LoadTlgFields applies.
    m_fields.index = m_stored.Field(QStringLiteral("d_index"));
    // Unlike LoadTlgFields, no marks are checked here and no tariff is computed.
    checkStoredServices();
}

} // namespace workstation
