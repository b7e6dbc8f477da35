/*
 * Holds the telegram entry form's logic apart from its widgets. It builds the type, category,
 * service, client, mark and international region menus from the telegram and main databases, keeps
 * the entered fields and counts the charged words. It prices the telegram through the tariff
 * engine, keeps the headline, and hands the result to the pay-in dialog and the exchange file.
 * Construct sets the mode flags and loads the menus, and must run before any click or exit. Most
 * edits end in TextChange, which rewraps the memo, recounts the words and calls GetToPayment and
 * RefreshHeadline. m_s.handoff is shared with the pay-in side: PayTlgId names the stored row and
 * TlgPayTypeCode the pay code.
 */
#include "workstation/telegrams/entry/tlgentry.h"

#include "common/wordcount/countwords.h"
#include "platform/codepage.h"
#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/payinseam.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/telegrams/services/tlgexchangesettings.h"
#include "workstation/telegrams/services/tlgworkplace.h"
#include "workstation/telegrams/stencils/tlgstencils.h"
#include "workstation/telegrams/tariff/tlgpayhandoff.h"

namespace workstation {

namespace {

constexpr int kTransferType = 2;
constexpr int kOrdinaryType = 1;
constexpr int kDefaultTypeWithoutCash = 2; // the third item
const QString kRowWriteError = QStringLiteral("Ошибка записи в БД телеграмм");
const QString kSeparator = QString(56, QLatin1Char('-'));
const QString kCopyIndent = QString(17, QLatin1Char(' '));

QString field(const DbQuery& q, int row, const char* name)
{
    // A missing column reads as empty, and intAt then reads it as 0.
    const int i = q.fieldIndex(QString::fromLatin1(name));
    return i < 0 ? QString() : q.valueAt(row, i);
}

int intAt(const DbQuery& q, int row, const char* name)
{
    return field(q, row, name).toInt();
}

// The row of `query` whose `id` is `tag`, or -1.
int rowOfId(const DbQuery& query, int tag)
{
    // The scan is linear and returns the first matching row.
    if (!query.active())
        return -1;
    const int idField = query.fieldIndex(QStringLiteral("id"));
    if (idField < 0)
        return -1;
    for (int row = 0; row < query.recordCount(); ++row)
        if (query.valueAt(row, idField).toInt() == tag)
            return row;
    return -1;
}

// Checks the item with the tag (unchecking the others); the index of the item, or -1.
int checkByTag(std::vector<TlgMenuItem>& items, int tag)
{
    // Every item carrying the tag ends up checked. Tags {1,2,2} with tag 2 check items 1 and 2 and
    // return 1. An absent tag unchecks all and returns -1.
    int found = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].checked = items[i].tag == tag;
        if (items[i].checked && found < 0)
            found = int(i);
    }
    return found;
}

int firstChecked(const std::vector<TlgMenuItem>& items)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].checked)
            return int(i);
    return -1;
}

void checkOnly(std::vector<TlgMenuItem>& items, int index)
{
    // An index of -1 unchecks every item.
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].checked = int(i) == index;
}

bool validIndex(const std::vector<TlgMenuItem>& items, int index)
{
    return index >= 0 && index < int(items.size());
}

QByteArray cp1251(const QString& text)
{
    // Words are counted on the cp1251 bytes, the same encoding the lookups send.
    return platform::fromUnicode(text, platform::CodePage::Cp1251);
}

} // namespace

QString TlgCopyPrintText(const QString& organisation, const QString& unit, const QString& copyText, const QString& cashNumber,
                         const QDateTime& accepted, const QString& operName)
{
    // The copy's lines end in CR LF. The organisation and unit are indented above the title, and
    // the copy text is framed by two rules.
    const QString crlf = QStringLiteral("\r\n");
    QString t;
    t += crlf + kCopyIndent + organisation + crlf + kCopyIndent + unit;
    t += crlf + crlf + kCopyIndent + QStringLiteral("КОПИЯ ТЕЛЕГРАММЫ") + crlf + kSeparator + crlf;
    t += copyText;
    t += crlf + kSeparator + crlf + QStringLiteral("Кассовый номер    ") + cashNumber;
    const QDate d = accepted.date();
    const QTime tm = accepted.time();
    t += QStringLiteral("\r\nПринята           ")
        + QString::asprintf("%02d.%02d.%04d %02d:%02d:%02d", d.day(), d.month(), d.year(), tm.hour(), tm.minute(), tm.second());
    t += QStringLiteral("\r\nОператор          ") + operName;
    t += crlf + kSeparator;
    return t;
}

TlgEntry::TlgEntry(const TlgEntryServices& services, TlgEntryHost& host)
    : m_s(services)
    , m_host(host)
    , m_query(&services.tlg)
    , m_typeQuery(&services.tlg)
    , m_markQuery(&services.tlg)
    , m_tariffQuery(&services.tlg)
    , m_tariffEngine({}, services.handoff)
    , m_headline(m_query)
    , m_lookup(services.tlg, host)
{
}

void TlgEntry::message(const QString& text) const
{
    m_s.ui.messageBox(kApplicationTitle, text, platform::MsgIcon::None, platform::MsgOk);
}

void TlgEntry::Construct(TlgFormMode mode, int editedId)
{
    m_mode = mode;
    // View leaves m_newRow and PayTlgId as they were. Edit points PayTlgId at the edited row so
    // that the write updates it.
    switch (mode) {
    case TlgFormMode::New:
    case TlgFormMode::Copy:
        m_editable = true, m_annulMode = false, m_newRow = true, m_s.handoff->PayTlgId = 0;
        break;
    case TlgFormMode::Edit:
        m_editable = true, m_annulMode = false, m_newRow = false, m_s.handoff->PayTlgId = editedId;
        break;
    case TlgFormMode::View:
        m_editable = false, m_annulMode = false;
        break;
    case TlgFormMode::Annul:
        m_editable = false, m_annulMode = true, m_newRow = true, m_s.handoff->PayTlgId = 0;
        break;
    }
    // 255 is neither 0 nor 1, so the first CB_categoryChange always runs one of the switches.
    m_international = 255;
    m_noRegion = true;
    if (m_editable && m_s.reloadWorkplace)
        m_s.reloadWorkplace(m_newRow);
    // The pay code is read after the reload, so it follows the freshly loaded workplace.
    m_workplacePayCode = m_s.handoff->TlgPayTypeCode;

    const bool works = m_editable || m_annulMode;
    m_view.textEnabled = works;
    m_view.rememberEnabled = works;
    // sendEnabled is set before loadClients, which may turn it off and which reads it afterwards.
    m_view.sendEnabled = works;
    m_view.addressEnabled = m_editable;

    // Types and clients must exist before CB_categoryChange, which checks types through GetType
    // and then picks a client.
    loadTypes();
    loadCategories();
    loadServices();
    loadClients();
    CB_categoryChange(m_categories.empty() ? -1 : 0);
    m_view.headlineEnabled = works;
}

void TlgEntry::loadTypes()
{
    m_types.clear();
    // A failed statement leaves the menu empty.
    if (DbExecSQL(&m_typeQuery, QStringLiteral("select * from tlg_type"), 1, 1) != 0)
        return;
    for (int row = 0; row < m_typeQuery.recordCount(); ++row)
        m_types.push_back({intAt(m_typeQuery, row, "id"), field(m_typeQuery, row, "name"), {}, false, false});
}

void TlgEntry::loadCategories()
{
    m_categories.clear();
    QString sql = QStringLiteral("select * from category");
    // Outside admin mode, categories that need it are left out. The descending significance order
    // makes index 0, the default in Construct, the most significant category.
    if (!m_s.adminMode)
        sql += QStringLiteral(" where need_admin_mode = 0");
    sql += QStringLiteral(" order by significance desc");
    if (DbExecSQL(&m_query, sql, 1, 1) != 0)
        return;
    for (int row = 0; row < m_query.recordCount(); ++row)
        m_categories.push_back({field(m_query, row, "id"), field(m_query, row, "short_name"), field(m_query, row, "commentary"),
                                intAt(m_query, row, "is_mtlg") != 0});
}

void TlgEntry::loadServices()
{
    m_services.clear();
    if (DbExecSQL(&m_query, QStringLiteral("select id, menu from tarif where grade = 99"), 1, 1) != 0)
        return;
    for (int row = 0; row < m_query.recordCount(); ++row)
        m_services.push_back({intAt(m_query, row, "id"), field(m_query, row, "menu"), {}, false, false});
}

void TlgEntry::loadClients()
{
    m_clients.clear();
    m_view.clientMenuEnabled = false;
    DbQuery& payTypes = m_s.payTypes;
    // A pay type table that cannot be opened stops sending altogether, and the client menu stays
    // disabled.
    try {
        if (!payTypes.active())
            payTypes.open();
    } catch (const std::exception&) {
        m_view.sendEnabled = false;
        return;
    }
    if (payTypes.isEmpty())
        return;
    const int codeField = payTypes.fieldIndex(QStringLiteral("code"));
    int payRow = -1;
    // The loop does not stop at a match, so with duplicate codes the last matching row is used.
    for (int row = 0; row < payTypes.recordCount(); ++row)
        if (payTypes.valueAt(row, codeField).toInt() == m_workplacePayCode)
            payRow = row;
    if (payRow < 0) {
        m_s.ui.messageBox(QStringLiteral("Отправка телеграмм невозможна"),
                          QStringLiteral("В списке услуг отсутствует ТЕЛЕГРАММА ОБЫЧНАЯ"), platform::MsgIcon::Warning,
                          platform::MsgOk);
        m_view.sendEnabled = false;
    }
    if (!m_view.sendEnabled)
        return;
    const int receive = intAt(payTypes, payRow, "receive");
    DbQuery clients(&m_s.main);
    if (DbExecSQL(&clients, QStringLiteral("select * from clienttypes where use_in_tlg > 0"), 1, 1) != 0)
        return;
    for (int row = 0; row < clients.recordCount(); ++row)
        if ((intAt(clients, row, "significance") & receive) != 0)
            m_clients.push_back({intAt(clients, row, "id"), field(clients, row, "name"), {}, false, false});
    m_view.clientMenuEnabled = true;
    // This checks the first client and prices the telegram.
    NClientClick(-1);
}

void TlgEntry::OpenNewTlg(int rememberedType)
{
    // The defaults go first and the number is taken next. The remembered type then replaces the
    // default, and a type of 0 keeps the checked one.
    tlgtypeClick(-1);
    NClientClick(-1);
    RefreshHeadline(true, true);
    // Settings written before annulments were kept out of it may still name one.
    GetType(rememberedType == kAnnulmentTlgType ? 0 : rememberedType, 0);
}

void TlgEntry::tlgtypeClick(int index)
{
    // Without a valid index, the first type is used when cash is used, otherwise item
    // kDefaultTypeWithoutCash when there are at least three types.
    if (!validIndex(m_types, index)) {
        if (m_types.empty())
            index = -1;
        else if (m_s.settings.useCash)
            index = 0;
        else
            index = m_types.size() >= 3 ? kDefaultTypeWithoutCash : 0;
    }
    checkOnly(m_types, index);
    GetType(0, 0);
}

void TlgEntry::NClientClick(int index)
{
    for (auto& item : m_clients)
        item.checked = false;
    // In view mode every client stays unchecked and nothing is repriced.
    if (!m_editable && !m_annulMode)
        return;
    if (!validIndex(m_clients, index))
        index = m_clients.empty() ? -1 : 0;
    if (index >= 0) {
        m_clients[std::size_t(index)].checked = true;
        m_clientType = m_clients[std::size_t(index)].tag;
    }
    GetType(0, 0);
}

void TlgEntry::GetType(int typeId, int clientId)
{
    // A type or client id of 0 keeps the item already checked. A non-zero id checks the item with
    // that tag, or none when no item has it.
    const int type = typeId != 0 ? checkByTag(m_types, typeId) : firstChecked(m_types);
    if (type >= 0) {
        m_tlgTypeName = m_types[std::size_t(type)].caption;
        m_tlgTypeId = m_types[std::size_t(type)].tag;
        const int row = rowOfId(m_typeQuery, m_tlgTypeId);
        // Only a tlg_type row with a non-zero cash column makes the telegram priced. A missing row
        // also reports an error.
        m_tariffable = row >= 0 && intAt(m_typeQuery, row, "cash") != 0;
        if (row < 0)
            m_s.ui.messageBox(QStringLiteral("Ошибка!"),
                              QStringLiteral("Тип телеграммы с ID=") + QString::number(m_tlgTypeId)
                                  + QStringLiteral(" не найден в БД"),
                              platform::MsgIcon::Error, platform::MsgOk);
    }
    const int client = clientId != 0 ? checkByTag(m_clients, clientId) : firstChecked(m_clients);
    if (client >= 0) {
        m_clientName = m_clients[std::size_t(client)].caption;
        m_clientType = m_clients[std::size_t(client)].tag;
    }
    // The panel is rebuilt and the telegram repriced even when neither menu has a checked item.
    rebuildFirstPanel();
    GetToPayment();
}

void TlgEntry::rebuildFirstPanel()
{
    m_view.typePanel = QStringLiteral("Вид: ") + m_tlgTypeName;
    if (firstChecked(m_clients) >= 0)
        m_view.typePanel += QLatin1Char(' ') + m_clientName;
}

const TlgCategory* TlgEntry::currentCategory() const
{
    if (m_category < 0 || m_category >= int(m_categories.size()))
        return nullptr;
    return &m_categories[std::size_t(m_category)];
}

void TlgEntry::CB_categoryChange(int categoryIndex)
{
    m_category = categoryIndex;
    const TlgCategory* category = currentCategory();
    const bool international = category && category->international;
    if (international) {
        // Staying international only recounts the words.
        if (m_international == 1) {
            TextChange();
            return;
        }
        switchToInternational();
    } else {
        // A cleared selection (index -1) counts as domestic.
        const QString shortName = category ? category->shortName.toUpper() : QString();
        m_transferCategory = shortName == QStringLiteral("ПП") || shortName == QStringLiteral("СП");
        // A transfer category forces kTransferType. Leaving one puts a transfer telegram back to
        // kOrdinaryType.
        if (m_transferCategory)
            GetType(kTransferType, 0);
        else if (m_tlgTypeId == kTransferType)
            GetType(kOrdinaryType, 0);
        // Staying domestic only recounts, so the client and the outgoing number are kept.
        if (m_international == 0) {
            TextChange();
            return;
        }
        switchToDomestic();
    }
    m_view.headlineEnabled = m_editable || m_annulMode;
    // Switching between domestic and international picks the first client again and takes a new
    // number.
    NClientClick(-1);
    RefreshHeadline(true, true);
    TextChange();
}

void TlgEntry::switchToInternational()
{
    m_view.servicesVisible = false;
    m_international = 1;
    // An international telegram takes its fixed index from the workplace, so IndexExit does
    // nothing for it.
    m_fields.index = m_s.workplace->settings.mIndex;
    m_fields.os.clear();
    m_region = 0;
    m_noRegion = true;
    m_view.regionVisible = true;
    m_regions.clear();
    if (DbExecSQL(&m_query, QStringLiteral("select * from mregion"), 1, 1) == 0)
        for (int row = 0; row < m_query.recordCount(); ++row)
            m_regions.push_back({intAt(m_query, row, "id"), field(m_query, row, "name"), {}, false, false});
    // The first region is checked only when the form can be edited or annulled.
    if (m_editable || m_annulMode)
        NMRegionClick(-1);
    loadMarks(true);
}

void TlgEntry::switchToDomestic()
{
    m_view.servicesVisible = true;
    m_international = 0;
    m_fields.index.clear();
    m_fields.os.clear();
    m_region = 0;
    m_noRegion = true;
    m_view.regionVisible = false;
    loadMarks(false);
}

void TlgEntry::loadMarks(bool international)
{
    m_marks.clear();
    // Called while m_marks is empty, this clears the grade text, resets the transfer kind to 1 and
    // recounts.
    gradeClick(-1);
    const QString sql
        = international ? QStringLiteral("select * from mgrade") : QStringLiteral("select * from grade order by sort");
    if (DbExecSQL(&m_markQuery, sql, 1, 1) != 0)
        return;
    for (int row = 0; row < m_markQuery.recordCount(); ++row) {
        TlgMenuItem item;
        item.tag = intAt(m_markQuery, row, "id");
        // International marks show their menu text. Both kinds put the name into the grade text.
        item.caption = field(m_markQuery, row, international ? "menu" : "name");
        item.hint = field(m_markQuery, row, "name");
        item.deliver = !international && intAt(m_markQuery, row, "deliver") != 0;
        m_marks.push_back(item);
    }
}

int TlgEntry::transKindOfCheckedMarks() const
{
    // The last checked mark with a non-zero trans_type decides the kind, and 1 stands when there
    // is none.
    int kind = 1;
    for (const TlgMenuItem& item : m_marks) {
        const int row = item.checked ? rowOfId(m_markQuery, item.tag) : -1;
        if (row >= 0 && intAt(m_markQuery, row, "trans_type") != 0)
            kind = intAt(m_markQuery, row, "trans_type");
    }
    return kind;
}

void TlgEntry::gradeClick(int index)
{
    // An invalid index toggles nothing and only rebuilds the text from the checked marks.
    if (validIndex(m_marks, index))
        m_marks[std::size_t(index)].checked = !m_marks[std::size_t(index)].checked;
    m_fields.grade.clear();
    for (const TlgMenuItem& item : m_marks) {
        if (!item.checked)
            continue;
        if (!m_fields.grade.isEmpty())
            m_fields.grade += QLatin1Char(' ');
        m_fields.grade += item.hint;
        const int row = rowOfId(m_markQuery, item.tag);
        if (row < 0)
            continue;
        // A delivery mark carries the chosen delivery date, with a blank on each side.
        if (intAt(m_markQuery, row, "deliver") != 0)
            m_fields.grade += QLatin1Char(' ') + m_deliveryDate + QLatin1Char(' ');
        const QString category = field(m_markQuery, row, "category");
        const TlgCategory* current = currentCategory();
        // Under category "П", a mark naming another category moves m_category to the category with
        // that short name. Only the index changes; CB_categoryChange is not run.
        if (!category.isEmpty() && current && current->shortName == QStringLiteral("П")) {
            for (std::size_t i = 0; i < m_categories.size(); ++i)
                if (m_categories[i].shortName == category)
                    m_category = int(i);
        }
    }
    m_transKind = transKindOfCheckedMarks();
    // The marks are words of the telegram: the count and the price follow them.
    TextChange();
}

void TlgEntry::grade_deliverClick(int index)
{
    if (!validIndex(m_marks, index))
        return;
    // Unchecking needs no date. Checking asks for one, and a cancelled dialog leaves the mark
    // unchecked.
    if (m_marks[std::size_t(index)].checked) {
        gradeClick(index);
        return;
    }
    QString date;
    if (m_host.AskDeliveryDate(date)) {
        m_deliveryDate = date;
        gradeClick(index);
    }
}

void TlgEntry::NServiceClick(int index)
{
    // Services toggle independently, and each click reprices.
    if (validIndex(m_services, index))
        m_services[std::size_t(index)].checked = !m_services[std::size_t(index)].checked;
    GetToPayment();
}

void TlgEntry::NMRegionClick(int index)
{
    // Regions act as radio items: an invalid index falls back to the first, and the region tag
    // feeds the price.
    if (!validIndex(m_regions, index))
        index = m_regions.empty() ? -1 : 0;
    checkOnly(m_regions, index);
    if (index >= 0)
        m_region = m_regions[std::size_t(index)].tag;
    GetToPayment();
}

QString TlgEntry::chargeText() const
{
    const QChar lf(QLatin1Char('\n'));
    // The charged text is the grade, the country (unless in the home region), the address parts,
    // the addressee, the memo lines each ending in CR LF, and the signature, joined by LF. The
    // headline is not counted.
    QStringList pieces{m_fields.grade};
    if (!m_homeRegion)
        pieces << m_view.countryLabel;
    pieces << m_fields.town << m_fields.province << m_fields.district << m_fields.address << m_fields.os << m_fields.dest;
    QString memo;
    for (const QString& line : m_fields.memoLines)
        memo += line + QStringLiteral("\r\n");
    pieces << memo << m_fields.signature;
    return pieces.join(lf);
}

QString TlgEntry::wordsText() const
{
    // International telegrams whose ten and group counts differ show both, for example "12/10".
    if (m_international == 1 && m_tenCount != m_groupCount)
        return QStringLiteral("%1/%2").arg(m_tenCount).arg(m_groupCount);
    return QString::number(m_chargeWords);
}

void TlgEntry::TextChange()
{
    if (!m_editable && !m_annulMode)
        return;
    // A nested call during the memo wrap returns at once instead of wrapping again.
    if (m_wrapping)
        return;
    m_wrapping = true;
    m_fields.memoLines = WrapMemoLines(m_fields.memoLines);
    m_wrapping = false;
    const QByteArray text = cp1251(chargeText());
    // International telegrams are charged by the ten count while the group count is kept for
    // display. Domestic telegrams are charged by plain words.
    if (m_international == 1) {
        m_groupCount = common::CountWords(text, common::kCountGroups);
        m_tenCount = common::CountWords(text, common::kCountTens);
        m_chargeWords = m_tenCount;
    } else {
        m_chargeWords = common::CountWords(text, common::kCountWords);
        m_groupCount = m_tenCount = 0;
    }
    GetToPayment();
    RefreshHeadline(false, true);
}

void TlgEntry::GetTariffData()
{
    const auto region = workstation::GetTariffData(m_query, m_fields.index);
    if (region) {
        m_country = region->country;
        m_view.countryLabel = region->countryName;
        m_region = region->region;
        m_noRegion = false;
        m_regionName = region->regionName;
        m_homeRegion = region->homeRegion;
        m_view.countryBold = !m_homeRegion;
        return;
    }
    // The warning appears only when a region was known before and the index box has the focus, so
    // a lost region is reported once. The earlier country and region stay.
    if (!m_noRegion && m_host.IndexHasFocus())
        m_s.ui.messageBox(kApplicationTitle, QStringLiteral("Не выбран регион!"), platform::MsgIcon::Error, platform::MsgOk);
    m_noRegion = true;
}

void TlgEntry::GetToPayment()
{
    // The old price is dropped first, so view mode ends with no cost columns.
    m_tariff.costColumns.clear();
    m_tariff.copyPrintWanted = false;
    if (!m_editable && !m_annulMode)
        return;
    TariffInputs in;
    in.clientType = m_clientType;
    in.region = m_region;
    in.transKind = m_transKind;
    in.chargeWords = m_chargeWords;
    in.tenCount = m_tenCount;
    in.groupCount = m_groupCount;
    in.tariffable = m_tariffable;
    in.international = m_international == 1;
    for (const auto& mark : m_marks)
        if (mark.checked)
            in.checkedMarks.insert(mark.tag);
    for (const auto& service : m_services)
        if (service.checked)
            in.checkedServices.insert(service.tag);
    in.cashNumber = m_headline.CashNumber();
    in.destination = m_fields.town + QLatin1Char(' ') + m_fields.province + QLatin1Char(' ') + m_fields.district;
    in.addressee = m_fields.dest;
    in.categoryComment = currentCategory() ? currentCategory()->commentary : QString();
    in.regionName = m_regionName;
    in.clientName = m_clientName;
    in.payTypeCode = m_workplacePayCode;
    in.payTypeCodeM = m_s.workplace->settings.payTypeCodeM;
    std::vector<TariffRow> rows;
    // Tariff rows are read only when the client, region, kind and cash flag are all set. Otherwise
    // the engine prices from no rows.
    if (in.clientType != 0 && in.region != 0 && in.transKind != 0 && in.tariffable)
        LoadTariffRows(m_tariffQuery, in.international, TariffColumnName(in), rows);
    m_tariff = m_tariffEngine.GetToPayment(in, rows);
    // With incomplete inputs the pay code of the last complete price stays.
    if (m_tariff.tlgPayCode != 0)
        m_s.handoff->TlgPayTypeCode = m_tariff.tlgPayCode;
    // An open pay-in dialog follows every repricing.
    if (m_s.payIn.DialogExists())
        FillPayInPriceGrid(m_s.payIn, m_tariff);
    m_view.wordsPanel = m_tariff.wordsPanel;
    m_view.sumPanel = m_tariff.sumPanel;
}

HeadlineContext TlgEntry::headlineContext() const
{
    HeadlineContext c;
    const TlgWorkplace& wp = m_s.workplace->settings;
    c.editable = m_editable;
    c.annulMode = m_annulMode;
    c.newRow = m_newRow;
    c.international = m_international == 1;
    c.homeRegion = m_homeRegion;
    c.inputHeadlineMode = m_s.inputHeadlineMode;
    // An edited row keeps the number it was stored with.
    c.editedOutNumber = m_stored.Empty() ? m_headline.OutNumber() : m_stored.Int(QStringLiteral("OUT_NUMBER"));
    c.words = wordsText();
    c.now = m_s.exchange.LocalClock().now();
    c.correctTimeTZ = m_s.correctTimeTZ;
    c.mainDatabase = m_s.settings.databaseName;
    c.depart = m_s.settings.workPlaceDepart;
    c.number = m_s.settings.workPlaceNumber;
    c.headlineStencil = wp.headlineStencil;
    c.mtlgHeadStencil = wp.mtlgHeadStencil;
    c.fromTown = wp.fromTown;
    c.fromIndex = wp.fromIndex;
    return c;
}

void TlgEntry::RefreshHeadline(bool renumber, bool refreshTime)
{
    // The field text is replaced only when RefreshHeadline reports a change. The caption and any
    // numbering error are refreshed each time.
    if (m_headline.RefreshHeadline(renumber, refreshTime, headlineContext()))
        m_fields.headline = m_headline.FieldText();
    m_view.caption = m_headline.CaptionText();
    if (!m_headline.NumberError().isEmpty())
        message(QStringLiteral("Исходящий номер телеграммы не определен:\n") + m_headline.NumberError());
}

void TlgEntry::HeadlineChange(const QString& fieldText)
{
    const HandTypedHeadline h = m_headline.HeadlineChange(fieldText);
    // A hand-typed headline's sender town and index go into the shared workplace settings, and
    // later headlines and files use them.
    m_s.workplace->settings.fromTown = h.fromTown;
    m_s.workplace->settings.fromIndex = h.fromIndex;
    m_fields.headline = fieldText;
    m_view.caption = m_headline.Caption(m_homeRegion);
}

LookupFocus TlgEntry::afterLookup(LookupFocus (TlgAddressLookup::*exit)(TlgAddressLookup::Context&))
{
    // The lookup calls back into TextChange and GetTariffData through the context, and its field
    // edits land directly in m_fields.
    TlgAddressLookup::Context c{m_fields, m_international == 1, m_transferCategory, [this] { TextChange(); },
                                [this] { GetTariffData(); }};
    const QString index = m_fields.index;
    const LookupFocus focus = (m_lookup.*exit)(c);
    // An index a lookup set gives its region at once.
    if (m_fields.index != index && !m_fields.index.isEmpty()) {
        GetTariffData();
        TextChange();
    }
    return focus;
}

LookupFocus TlgEntry::TownExit()
{
    return afterLookup(&TlgAddressLookup::CB_town_ind_KeyExit);
}

LookupFocus TlgEntry::ProvinceExit()
{
    return afterLookup(&TlgAddressLookup::CB_province_KeyExit);
}

LookupFocus TlgEntry::DistrictExit()
{
    return afterLookup(&TlgAddressLookup::CB_district_KeyExit);
}

LookupFocus TlgEntry::IndexExit()
{
    if (m_international == 1)
        return LookupFocus::None;
    GetTariffData();
    TextChange();
    // A transfer category moves on to the memo after the index.
    return m_transferCategory ? LookupFocus::Memo : LookupFocus::None;
}

void TlgEntry::OsExit()
{
    const QString completed = CompleteIndexByOffice(m_fields.index, m_fields.os);
    // Only an index that the office actually completed is re-read and repriced.
    if (completed == m_fields.index)
        return;
    m_fields.index = completed;
    GetTariffData();
    TextChange();
}

std::optional<int> TlgEntry::TypeToRemember() const
{
    // Annulments, whether by form mode or by type, and edited rows are never remembered as the
    // next default type.
    if (!m_newRow || m_annulMode || m_tlgTypeId == kAnnulmentTlgType)
        return std::nullopt;
    return m_tlgTypeId;
}

bool TlgEntry::SaveTlgInDB(bool sending)
{
    // The region and price are recomputed from the current fields before anything is stored.
    GetTariffData();
    TextChange();
    if (m_international != 1 && m_noRegion) {
        if (m_s.ui.messageBox(kApplicationTitle, QStringLiteral("Не выбран регион!\nПродолжить?"), platform::MsgIcon::Error,
                              platform::MsgOk | platform::MsgCancel)
            != platform::MsgOk)
            return false;
        // The row is stored with region 1: it is priced at the region it is stored with.
        if (m_region == 0) {
            m_region = 1;
            GetToPayment();
        }
    }
    // A telegram sent is paid for unless it is free or was paid when first sent.
    const bool paid = !m_newRow && m_stored.Int(QStringLiteral("payment_id")) > 0;
    const bool withPayment = sending && m_tariff.baseSum > 0 && !paid;
    PayInSeam& payIn = m_s.payIn;
    // The dialog is opened to take payment only for a telegram sent, priced above zero and not yet
    // paid.
    payIn.OpenPayIn(0, withPayment ? 2 : 1);
    // The dialog is prepared afresh: its price lines go in now.
    if (payIn.DialogExists())
        FillPayInPriceGrid(payIn, m_tariff);
    PayInHandOff h;
    h.cashNumber = m_headline.CashNumber();
    h.sending = sending;
    h.tlgPayCode = m_s.handoff->TlgPayTypeCode;
    h.baseSum = m_tariff.baseSum;
    h.extraSum = m_tariff.extraSum;
    h.clientType = m_clientType;
    HandOffToPayIn(payIn, h);
    // A row that could not be written takes no payment and asks for no file.
    m_rowWritten = false;
    // The save counts only when the dialog existed, was confirmed, and a row was written during
    // it.
    return payIn.DialogExists() && payIn.ShowModal() && m_rowWritten;
}

void TlgEntry::WriteExchangeFile()
{
    // PayTlgId is the row WriteTlgToDB wrote or updated.
    m_s.exchange.WriteTlgFile(m_s.handoff->PayTlgId);
}

void TlgEntry::HeadlineSettingsChanged(int inputHeadlineMode)
{
    m_s.inputHeadlineMode = inputHeadlineMode;
    // Mode 1 keeps the current workplace. Other modes reload it for editable forms before the
    // headline is rebuilt.
    if (inputHeadlineMode != 1 && m_editable && m_s.reloadWorkplace)
        m_s.reloadWorkplace(m_newRow);
    RefreshHeadline(false, true);
}

bool TlgEntry::CalcWordsDuringEntering() const
{
    return m_s.settings.calcWordsDuringEntering;
}

QString TlgEntry::buildText(const QString& stencil, TlgSections& sections, QString* hex)
{
    TlgStencilValues v;
    const TlgCategory* category = currentCategory();
    const TlgWorkplace& wp = m_s.workplace->settings;
    v.category = category ? category->shortName : QString();
    v.index = m_fields.index;
    v.cashNumber = m_headline.CashNumber();
    v.fromTown = wp.fromTown;
    v.fromIndex = wp.fromIndex;
    v.outNumber = m_headline.OutNumber();
    v.words = wordsText();
    v.day = m_headline.OfficeDate().day();
    v.month = m_headline.OfficeDate().month();
    v.hours = m_headline.OfficeHours();
    v.minutes = m_headline.OfficeMinutes();
    v.headline = m_headline.Headline();
    v.so = m_fields.grade;
    v.country = m_homeRegion ? QString() : m_view.countryLabel;
    v.town = m_fields.town;
    v.os = m_fields.os;
    v.province = m_fields.province;
    v.district = m_fields.district;
    v.address = m_fields.address;
    v.res = m_fields.dest;
    v.sign = m_fields.signature;
    v.memoLines = m_fields.memoLines;
    v.international = m_international == 1;
    const BuiltTlgText built = BuildTlgText(stencil, v, sections);
    // The hex form is produced with the text and is returned only when asked for.
    if (hex)
        *hex = built.hex;
    return built.text;
}

int TlgEntry::WriteTlgToDB()
{
    // The outgoing files are scanned before the number and text are built.
    m_s.exchange.ScanOutTlgFiles();
    const TlgWorkplace& wp = m_s.workplace->settings;
    // The file stencil is chosen by international, then transfer category, then ordinary. The text
    // and sections are kept in m_fileText and m_sections.
    const QString& stencil
        = m_international == 1 ? wp.mtlgFileStencil : (m_transferCategory ? wp.perevodFileStencil : wp.tlgFileStencil);
    TlgRowValues row;
    m_fileText = buildText(stencil, m_sections, &row.fileTextHex);
    row.sections = m_sections;
    row.newRow = m_newRow;
    row.editedTlgId = m_s.handoff->PayTlgId;
    row.tws = m_s.settings.workPlaceNumber;
    row.os = m_s.settings.workPlaceDepart;
    row.outNumber = m_headline.OutNumber();
    row.categoryId = currentCategory() ? currentCategory()->id : QString();
    row.dIndex = m_fields.index;
    row.toOs = m_fields.os;
    row.words = m_chargeWords;
    // The total is cut to a whole number for the row.
    row.summa = int(m_tariff.totalSum);
    const TlgOperator op = m_s.oper ? m_s.oper() : TlgOperator{};
    row.operId = op.id;
    row.operDt = op.operDt;
    row.operName = op.name;
    row.country = m_country;
    row.mregion = m_region;
    row.tClient = m_clientType;
    row.tVtlg = m_tlgTypeId;
    row.transType = m_transKind;
    row.costColumns = m_tariff.costColumns;
    // A failed write is journalled and shown, returns 0 and leaves m_rowWritten false.
    if (DbExecSQL(&m_query, TlgRowStatement(row), 0, 1) != 0) {
        m_s.journal.Record(kRecordError, kRowWriteError);
        message(kRowWriteError);
        return 0;
    }
    if (m_newRow) {
        // A new row's id comes from last_insert_id on the same connection. Edited rows keep the id
        // set in Construct.
        if (DbExecSQL(&m_query, QStringLiteral("select last_insert_id() as last_id"), 1, 1) != 0) {
            m_s.journal.Record(kRecordError, kRowWriteError);
            message(kRowWriteError);
            return 0;
        }
        m_query.first();
        m_s.handoff->PayTlgId = DbGetInt(&m_query, QStringLiteral("last_id"));
    }
    // SaveTlgInDB accepts the save only when an id is set here.
    m_rowWritten = m_s.handoff->PayTlgId != 0;
    return m_s.handoff->PayTlgId;
}

bool TlgEntry::NSendClick()
{
    if (!SaveTlgInDB(true))
        return false;
    // The copy is printed only after a successful save, and only when the price asked for a
    // printed copy.
    if (m_tariff.copyPrintWanted) {
        TlgSections copySections;
        const QString copyText = buildText(m_s.workplace->settings.tlgCopyStencil, copySections, nullptr);
        const QDateTime now = QDateTime::currentDateTime();
        // The built-in organisation name stands only when the config statement fails. The printed
        // time is the moment of printing, not the headline's.
        QString organisation = QStringLiteral("ООО \"ВЕГ\"");
        QString unit;
        DbQuery config(&m_s.main);
        if (DbExecSQL(&config, QStringLiteral("Select * from config"), 1, 1) == 0) {
            organisation = DbGetString(&config, QStringLiteral("Organization"));
            unit = DbGetString(&config, QStringLiteral("Unit"));
        }
        const TlgOperator op = m_s.oper ? m_s.oper() : TlgOperator{};
        m_host.PrintTlg(TlgCopyPrintText(organisation, unit, copyText, m_headline.CashNumber(), now, op.name));
    }
    return true;
}

bool TlgEntry::NRememberClick()
{
    // Remembering saves without sending, so SaveTlgInDB takes no payment for it.
    return SaveTlgInDB(false);
}

} // namespace workstation
