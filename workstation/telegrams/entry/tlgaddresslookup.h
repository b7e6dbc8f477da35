#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/telegrams/entry/tlgentryfields.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace workstation {

class DbConnection;

// The settlement lookup drops the first word of a text that found nothing, the
// province and district lookups the last one; a text without such a blank stays.
QString StripWord(const QString& text, bool firstWord);
// "select * from <table> where <column> like _cp1251 0x… order by <column>": the
// operator's '%' and '_' keep their meaning, nothing typed can leave the literal.
QString AddressLookupSql(const QString& table, const QString& column, const QString& text);
// One line per row of a lookup: town, province, district and the index.
QStringList DestVariantLines(const DbQuery& query);
// ind1 followed by ind2 of a lookup row.
QString LookupRowIndex(const DbQuery& query, int row);
// An index ending "911" in characters 4 to 6 completed by the office number; any
// other index as it is.
QString CompleteIndexByOffice(const QString& index, const QString& office);

// Where the focus goes after a lookup settled an address.
enum class LookupFocus { None, Office, Memo, Address };

// What a lookup asks of the window.
class TlgLookupHost {
public:
    virtual ~TlgLookupHost() = default;
    // The variants dialog over the rows; the 0-based row chosen, or -1.
    // `below` names the field the dialog opens above: 0 settlement, 1 province, 2 district.
    virtual int SelectDestVariant(const DbQuery& query, const QString& title, int below) = 0;
};

// The address block of the entry form filled from `town_ind` and `prds_ind`.
class TlgAddressLookup {
public:
    TlgAddressLookup(DbConnection& tlg, TlgLookupHost& host);

    // Each runs on leaving its box; `fields` in and out. `textChange` and
    // `tariffData` are the form's.
    struct Context {
        TlgEntryFields& fields;
        bool international = false;
        bool transferCategory = false;
        std::function<void()> textChange;
        std::function<void()> tariffData;
    };
    LookupFocus CB_town_ind_KeyExit(Context& c);
    LookupFocus CB_province_KeyExit(Context& c);
    LookupFocus CB_district_KeyExit(Context& c);

    // The operator changed a box's text (the province and district boxes only
    // while they have the focus).
    void TownEdited() { m_townChosen = false; }
    void ProvinceEdited() { m_provinceChosen = false; }
    void DistrictEdited() { m_districtChosen = false; }
    // A stored telegram loaded: everything is settled.
    void SetAllChosen() { m_townChosen = m_provinceChosen = m_districtChosen = true; }

    bool TownChosen() const { return m_townChosen; }
    bool ProvinceChosen() const { return m_provinceChosen; }
    bool DistrictChosen() const { return m_districtChosen; }

    static LookupFocus FocusAfterLookup(const QString& index, bool transferCategory);

private:
    int lookup(DbQuery& query, const QString& table, const QString& column, const QString& text, bool firstWord);
    void Select_town_ind(Context& c, int row);
    void CB_provinceSelect(Context& c, int row);
    void Select_district(Context& c, int row);

    TlgLookupHost& m_host;
    DbQuery m_town;
    DbQuery m_province;
    DbQuery m_district;
    bool m_townChosen = false;
    bool m_provinceChosen = false;
    bool m_districtChosen = false;
};

} // namespace workstation
