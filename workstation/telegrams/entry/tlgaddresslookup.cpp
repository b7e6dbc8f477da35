/*
 * Fills the entry form's destination block from town_ind and prds_ind as the operator leaves the
 * settlement, province and district boxes. Each exit handler runs a LIKE lookup, retried once with
 * a word stripped, and asks the host to choose when several rows come back. It then copies the
 * chosen row into the Context fields and calls the form's textChange. Three flags record which
 * boxes are settled: lookups and SetAllChosen set them, the *Edited calls clear them, and they
 * decide whether a later exit looks up again or shows the dialog even for one row. Each box keeps
 * its own DbQuery, so its rows stay readable after the choice.
 */
#include "workstation/telegrams/entry/tlgaddresslookup.h"

#include "workstation/core/db/dbshell.h"
#include "workstation/telegrams/services/tlgsql.h"

namespace workstation {

namespace {

const QString kSeveralOffices = QStringLiteral("911");
constexpr int kLowerIndexStart = 3; // characters 4 to 6
constexpr int kLowerIndexLength = 3;

QString column(const DbQuery& q, int row, const char* name)
{
    // A column absent from the result reads as an empty string rather than failing.
    const int i = q.fieldIndex(QString::fromLatin1(name));
    return i < 0 ? QString() : q.valueAt(row, i);
}

} // namespace

QString StripWord(const QString& text, bool firstWord)
{
    // "NEW  TOWN " gives "TOWN": the blank at 3 is found, the blanks up to 5 are skipped and
    // trailing blanks are chopped. "ABC   " stays as it is, since nothing follows the blanks.
    if (firstWord) {
        // From the first non-blank character after a blank to the end.
        const int blank = text.indexOf(QLatin1Char(' '));
        if (blank < 0)
            return text;
        int start = blank;
        while (start < text.size() && text.at(start) == QLatin1Char(' '))
            ++start;
        if (start >= text.size())
            return text;
        QString rest = text.mid(start);
        while (rest.endsWith(QLatin1Char(' ')))
            rest.chop(1);
        return rest;
    }
    // Up to the last non-blank character followed by a blank.
    int end = -1;
    // The last non-blank character that a blank follows ends the kept head: "OLD TOWN" gives "OLD"
    // and "A B C" gives "A B". "  ABC" has no such character and stays as it is.
    for (int i = 0; i + 1 < text.size(); ++i)
        if (text.at(i) != QLatin1Char(' ') && text.at(i + 1) == QLatin1Char(' '))
            end = i;
    if (end < 0)
        return text;
    QString head = text.left(end + 1);
    int start = 0;
    while (start < head.size() && head.at(start) == QLatin1Char(' '))
        ++start;
    return head.mid(start);
}

QString AddressLookupSql(const QString& table, const QString& column, const QString& text)
{
    // Only the text goes through SqlCp1251Literal. The table and column are inserted as they are,
    // so they must be the fixed names the handlers pass.
    return QStringLiteral("select * from ") + table + QStringLiteral(" where ") + column + QStringLiteral(" like ")
        + SqlCp1251Literal(text) + QStringLiteral(" order by ") + column;
}

QString LookupRowIndex(const DbQuery& query, int row)
{
    return column(query, row, "ind1") + column(query, row, "ind2");
}

QStringList DestVariantLines(const DbQuery& query)
{
    QStringList lines;
    // An empty result gives an empty list. Row i of the list matches row i of the query, which the
    // dialog returns as its choice.
    for (int row = 0; row < query.recordCount(); ++row)
        lines << column(query, row, "town") + QLatin1Char(' ') + column(query, row, "province") + QLatin1Char(' ')
                + column(query, row, "district") + QLatin1Char(' ') + LookupRowIndex(query, row);
    return lines;
}

QString CompleteIndexByOffice(const QString& index, const QString& office)
{
    // Index "123911" with office "5" gives "123005". The last three characters are replaced by the
    // office as three digits, and an office that is not a number becomes "000".
    if (office.isEmpty() || index.mid(kLowerIndexStart, kLowerIndexLength) != kSeveralOffices)
        return index;
    return index.left(index.size() - kLowerIndexLength) + QString::asprintf("%03d", office.toInt());
}

TlgAddressLookup::TlgAddressLookup(DbConnection& tlg, TlgLookupHost& host)
    : m_host(host)
    , m_town(&tlg)
    , m_province(&tlg)
    , m_district(&tlg)
{
}

LookupFocus TlgAddressLookup::FocusAfterLookup(const QString& index, bool transferCategory)
{
    // The index still ends in kSeveralOffices, so the office box must complete it before the text.
    if (index.right(kLowerIndexLength) == kSeveralOffices)
        return LookupFocus::Office;
    return transferCategory ? LookupFocus::Memo : LookupFocus::Address;
}

int TlgAddressLookup::lookup(DbQuery& query, const QString& table, const QString& col, const QString& text, bool firstWord)
{
    // An empty box runs no statement and counts as nothing found.
    if (text.isEmpty())
        return 0;
    // A failed statement counts as no rows.
    const auto run = [&](const QString& t) {
        return DbExecSQL(&query, AddressLookupSql(table, col, t), 1, 1) == 0 ? query.recordCount() : 0;
    };
    const int n = run(text);
    // The query is left holding the rows of the last run, and the callers read their chosen row
    // from it. When StripWord leaves the text unchanged, the same statement simply runs again.
    return n > 0 ? n : run(StripWord(text, firstWord));
}

void TlgAddressLookup::Select_town_ind(Context& c, int row)
{
    // Record numbers are 1-based while choices are 0-based rows. The office is cleared because the
    // new index may not need one.
    m_town.setRecNo(row + 1);
    c.fields.province = column(m_town, row, "province").toUpper();
    c.fields.district = column(m_town, row, "district").toUpper();
    c.fields.index = LookupRowIndex(m_town, row);
    c.fields.os.clear();
    c.textChange();
}

void TlgAddressLookup::CB_provinceSelect(Context& c, int row)
{
    // A province row also carries a district, so choosing it settles both boxes.
    m_provinceChosen = m_districtChosen = true;
    m_province.setRecNo(row + 1);
    c.fields.district = column(m_province, row, "district").toUpper();
    c.fields.index = LookupRowIndex(m_province, row);
    c.fields.os.clear();
    c.textChange();
}

void TlgAddressLookup::Select_district(Context& c, int row)
{
    m_district.setRecNo(row + 1);
    c.fields.index = LookupRowIndex(m_district, row);
    c.fields.os.clear();
    c.textChange();
}

LookupFocus TlgAddressLookup::CB_town_ind_KeyExit(Context& c)
{
    // An international address or a settled settlement skips the lookup, and the form is only
    // recounted.
    if (c.international || m_townChosen) {
        c.textChange();
        return LookupFocus::None;
    }
    const int n = lookup(m_town, QStringLiteral("town_ind"), QStringLiteral("town"), c.fields.town, true);
    if (n > 0) {
        // A single row is taken without asking. Several rows open the dialog above the settlement
        // box.
        const int choice = n == 1 ? 0 : m_host.SelectDestVariant(m_town, QStringLiteral("Выберите населенный пункт"), 0);
        if (choice >= 0) {
            m_townChosen = m_provinceChosen = m_districtChosen = true;
            Select_town_ind(c, choice);
            return FocusAfterLookup(c.fields.index, c.transferCategory);
        }
    }
    // When nothing was found or the dialog was cancelled, everything derived from an earlier
    // settlement is cleared.
    c.fields.province.clear();
    c.fields.district.clear();
    c.fields.index.clear();
    c.fields.os.clear();
    c.textChange();
    return LookupFocus::None;
}

LookupFocus TlgAddressLookup::CB_province_KeyExit(Context& c)
{
    if (c.international) {
        c.textChange();
        return LookupFocus::None;
    }
    // A settled province returns without even recounting the form.
    if (m_provinceChosen)
        return LookupFocus::None;
    const int n = lookup(m_province, QStringLiteral("prds_ind"), QStringLiteral("province"), c.fields.province, false);
    if (n > 0) {
        // Once a settlement is chosen, even a single province row goes through the dialog.
        const int choice
            = n > 1 || m_townChosen ? m_host.SelectDestVariant(m_province, QStringLiteral("Выберите область"), 1) : 0;
        if (choice >= 0) {
            m_townChosen = m_provinceChosen = true;
            CB_provinceSelect(c, choice);
            return FocusAfterLookup(c.fields.index, c.transferCategory);
        }
        // Cancelling after a settlement choice keeps its fields and counts the province as
        // settled.
        if (m_townChosen) {
            m_provinceChosen = true;
            return LookupFocus::None;
        }
    } else if (m_townChosen) {
        return LookupFocus::None;
    }
    c.fields.district.clear();
    c.fields.index.clear();
    c.fields.os.clear();
    c.textChange();
    // The province and district go back to unsettled, so the next exits look them up again.
    m_provinceChosen = m_districtChosen = false;
    return LookupFocus::None;
}

LookupFocus TlgAddressLookup::CB_district_KeyExit(Context& c)
{
    if (c.international || m_districtChosen) {
        c.textChange();
        return LookupFocus::None;
    }
    const int n = lookup(m_district, QStringLiteral("prds_ind"), QStringLiteral("district"), c.fields.district, false);
    LookupFocus focus = LookupFocus::None;
    if (n > 0) {
        // The dialog opens for several rows, or for a single row once a province or settlement is
        // settled.
        const int choice = n > 1 || m_provinceChosen || m_townChosen
            ? m_host.SelectDestVariant(m_district, QStringLiteral("Выберите район"), 2)
            : 0;
        if (choice >= 0) {
            m_districtChosen = true;
            Select_district(c, choice);
            focus = FocusAfterLookup(c.fields.index, c.transferCategory);
        }
        // Any found district unsettles the settlement, whatever was chosen, so leaving that box
        // again looks it up anew.
        m_townChosen = false;
        c.textChange();
        // A cancelled choice under a settled province still counts the district as settled.
        if (choice < 0 && m_provinceChosen)
            m_districtChosen = true;
        return focus;
    }
    if (m_provinceChosen)
        return LookupFocus::None;
    // With no district and no settled province, the index and office are cleared and the region is
    // re-read before recounting.
    c.fields.index.clear();
    c.fields.os.clear();
    c.tariffData();
    c.textChange();
    return LookupFocus::None;
}

} // namespace workstation
