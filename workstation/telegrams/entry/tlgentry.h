#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/telegrams/entry/tlgaddresslookup.h"
#include "workstation/telegrams/entry/tlgentryfields.h"
#include "workstation/telegrams/exchange/tlgexchange.h"
#include "workstation/telegrams/headline/tlgheadline.h"
#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/tlgworkplace.h"
#include "workstation/telegrams/tariff/tlgtariff.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class UiService;
}

namespace workstation {

class DbConnection;
class PayInSeam;
class WorkJournal;
struct WorkstationSettings;

// How the entry form was opened.
enum class TlgFormMode { New, Edit, Copy, View, Annul };

// The telegram type of an annulment telegram.
inline constexpr int kAnnulmentTlgType = 7;

// One checkable item of the form's menus (types, clients, services, marks, regions).
struct TlgMenuItem {
    int tag = 0;
    QString caption;
    QString hint;
    bool checked = false;
    bool deliver = false; // a mark with a delivery date
};

struct TlgCategory {
    QString id;
    QString shortName;
    QString commentary;
    bool international = false;
};

// Panels and switches of the window, recomputed by the handlers.
struct TlgEntryView {
    QString typePanel; // "Вид: …"
    QString wordsPanel;
    QString sumPanel;
    QString caption;
    QString countryLabel;
    bool countryBold = false;
    bool textEnabled = false;     // text and headline panels
    bool addressEnabled = false;  // address panel
    bool sendEnabled = false;     // "Отправить"
    bool rememberEnabled = false; // "Запомнить", "Заголовок"
    bool clientMenuEnabled = false;
    bool servicesVisible = true;
    bool regionVisible = false;
    bool headlineEnabled = false;
};

// What the entry form reaches outside the telegram database.
struct TlgEntryServices {
    DbConnection& tlg;
    DbConnection& main;
    DbQuery& payTypes; // the main window's payment types
    const WorkstationSettings& settings;
    bool adminMode = false;
    WorkJournal& journal;
    platform::UiService& ui; // what the entry asks the user through
    TlgFileExchange& exchange;
    PayInSeam& payIn;
    std::function<TlgOperator()> oper;
    // LoadTlgWorkplace again (with the sender data when asked).
    std::function<void(bool withTown)> reloadWorkplace;
    // The list window's InputHeadlineMode.
    int inputHeadlineMode = 0;
    // What the telegram hands to the payment window (the core's).
    std::shared_ptr<PaymentHandoff> handoff = std::make_shared<PaymentHandoff>();
    // The workplace's telegram settings (the telegram services'), and the link
    // program's time-zone correction read at start.
    std::shared_ptr<TlgWorkplaceState> workplace = std::make_shared<TlgWorkplaceState>();
    int correctTimeTZ = 0;
};

// What the entry form asks of its window.
class TlgEntryHost : public TlgLookupHost {
public:
    int SelectDestVariant(const DbQuery&, const QString&, int) override { return -1; }
    // The delivery date dialog: "dd.mm" and true on OK.
    virtual bool AskDeliveryDate(QString& date) = 0;
    // The copy of a sent telegram, one text, to the printer.
    virtual void PrintTlg(const QString& text) = 0;
    virtual bool IndexHasFocus() const { return false; }
};

// The stored row an opening works on: its fields as the list window read them,
// by upper-cased name.
class StoredTlgRow {
public:
    StoredTlgRow() = default;
    explicit StoredTlgRow(QHash<QString, QString> fields)
        : m_fields(std::move(fields))
    {
    }
    QString Field(const QString& name) const { return m_fields.value(name.toUpper()); }
    int Int(const QString& name) const { return Field(name).trimmed().toInt(); }
    bool Empty() const { return m_fields.isEmpty(); }
    TlgSections Sections() const;
    QString Section(TlgSection section) const;

private:
    QHash<QString, QString> m_fields;
};

// The copy print's lines around the filled copy stencil.
QString TlgCopyPrintText(const QString& organisation, const QString& unit, const QString& copyText, const QString& cashNumber,
                         const QDateTime& accepted, const QString& operName);

// The telegram entry form without its window: modes, menus, counts, price,
// headline, and the row it stores.
class TlgEntry {
public:
    TlgEntry(const TlgEntryServices& services, TlgEntryHost& host);

    // Construction for a mode; `editedId` is the row of edit mode.
    void Construct(TlgFormMode mode, int editedId = 0);
    // OpenNewTlg after construction: default type and client, a fresh number, the
    // type the form settings remember (`TlgType`, 0 for none).
    void OpenNewTlg(int rememberedType);

    // Handlers; an index of -1 stands for "no item".
    void tlgtypeClick(int index);
    void NClientClick(int index);
    void GetType(int typeId, int clientId);
    void CB_categoryChange(int categoryIndex);
    void gradeClick(int index);
    void grade_deliverClick(int index);
    void NServiceClick(int index);
    void NMRegionClick(int index);
    void TextChange();
    void GetToPayment();
    void GetTariffData();
    void RefreshHeadline(bool renumber, bool refreshTime);
    void HeadlineChange(const QString& fieldText);

    // Leaving the address boxes, the index and the office field: the lookups; where
    // the focus goes next.
    LookupFocus TownExit();
    LookupFocus ProvinceExit();
    LookupFocus DistrictExit();
    LookupFocus IndexExit();
    void OsExit();
    TlgAddressLookup& AddressLookup() { return m_lookup; }

    // The reopenings: the row they work on, then the form filled from it.
    void SetStoredRow(const StoredTlgRow& row) { m_stored = row; }
    const StoredTlgRow& Stored() const { return m_stored; }
    void ResetTypeAndHeadline();
    void LoadTlgFields();
    // The annulment telegram of the stored row; false when the row's category was
    // not found (the service category "С" stands in then).
    void BuildAnnulTlg();

    // The row, handed to the payment dialog: when sending, a priced telegram not yet
    // paid takes its payment (worked out after the last refresh of its price).
    [[nodiscard]] bool SaveTlgInDB(bool sending);
    int WriteTlgToDB();
    // The exchange file of the stored row, after "Отправить".
    void WriteExchangeFile();
    // "Заголовок" changed how headlines are entered.
    void HeadlineSettingsChanged(int inputHeadlineMode);
    bool AdminMode() const { return m_s.adminMode; }
    const TlgWorkplace& Workplace() const { return m_s.workplace->settings; }
    // The type the next new telegram starts with: the one of a telegram entered
    // here, never an annulment's; nothing for the other openings.
    std::optional<int> TypeToRemember() const;
    bool CalcWordsDuringEntering() const;
    // "Отправить" and "Запомнить": true when the form closes with OK.
    bool NSendClick();
    bool NRememberClick();

    TlgEntryFields& Fields() { return m_fields; }
    const TlgEntryView& View() const { return m_view; }
    const std::vector<TlgMenuItem>& Types() const { return m_types; }
    const std::vector<TlgMenuItem>& Clients() const { return m_clients; }
    const std::vector<TlgMenuItem>& Services() const { return m_services; }
    const std::vector<TlgMenuItem>& Marks() const { return m_marks; }
    const std::vector<TlgMenuItem>& Regions() const { return m_regions; }
    const std::vector<TlgCategory>& Categories() const { return m_categories; }
    int CategoryIndex() const { return m_category; }

    TlgFormMode Mode() const { return m_mode; }
    bool Editable() const { return m_editable; }
    bool AnnulMode() const { return m_annulMode; }
    bool NewRow() const { return m_newRow; }
    // Handlers of types, clients and services react only when editable; marks and
    // regions also in annulment mode.
    bool ReactsToMarks() const { return m_editable || m_annulMode; }

    int TlgTypeId() const { return m_tlgTypeId; }
    int ClientType() const { return m_clientType; }
    int Region() const { return m_region; }
    bool NoRegion() const { return m_noRegion; }
    int TransKind() const { return m_transKind; }
    int ChargeWords() const { return m_chargeWords; }
    bool Tariffable() const { return m_tariffable; }
    bool International() const { return m_international == 1; }
    const TariffResult& Tariff() const { return m_tariff; }
    const TlgHeadline& Headline() const { return m_headline; }
    const QString& FileText() const { return m_fileText; }
    QString DeliveryDate() const { return m_deliveryDate; }

private:
    void loadTypes();
    void loadCategories();
    void loadServices();
    void loadClients();
    void switchToInternational();
    void switchToDomestic();
    void loadMarks(bool international);
    void rebuildFirstPanel();
    QString chargeText() const;
    QString wordsText() const;
    HeadlineContext headlineContext() const;
    QString buildText(const QString& stencil, TlgSections& sections, QString* hex);
    const TlgCategory* currentCategory() const;
    LookupFocus afterLookup(LookupFocus (TlgAddressLookup::*exit)(TlgAddressLookup::Context&));
    void message(const QString& text) const;
    void selectCategoryById(const QString& id);
    void selectCategoryByName(const QString& shortName);
    void checkStoredServices();
    void checkStoredMarks(const QString& marks);
    // The transfer kind of the checked marks: the last one with a kind, else 1.
    int transKindOfCheckedMarks() const;

    TlgEntryServices m_s;
    TlgEntryHost& m_host;
    DbQuery m_query;       // general query
    DbQuery m_typeQuery;   // tlg_type
    DbQuery m_markQuery;   // grade or mgrade
    DbQuery m_tariffQuery; // tarif or mtarif
    TlgTariff m_tariffEngine;
    TlgHeadline m_headline;
    TlgAddressLookup m_lookup;

    TlgFormMode m_mode = TlgFormMode::New;
    bool m_editable = true;
    bool m_annulMode = false;
    bool m_newRow = true;
    int m_workplacePayCode = 0;

    TlgEntryFields m_fields;
    TlgEntryView m_view;
    std::vector<TlgMenuItem> m_types;
    std::vector<TlgMenuItem> m_clients;
    std::vector<TlgMenuItem> m_services;
    std::vector<TlgMenuItem> m_marks;
    std::vector<TlgMenuItem> m_regions;
    std::vector<TlgCategory> m_categories;
    int m_category = -1;

    int m_international = 255; // so that the first category change always switches
    bool m_noRegion = true;
    bool m_homeRegion = true;
    int m_region = 0;
    int m_country = 0;
    QString m_regionName;
    int m_clientType = 0;
    QString m_clientName;
    int m_tlgTypeId = 0;
    QString m_tlgTypeName;
    bool m_tariffable = false;
    int m_transKind = 1;
    int m_chargeWords = 0;
    int m_groupCount = 0;
    int m_tenCount = 0;
    bool m_transferCategory = false;
    bool m_wrapping = false;
    bool m_rowWritten = false;
    QString m_deliveryDate;
    QString m_fileText;
    TlgSections m_sections;
    TariffResult m_tariff;
    StoredTlgRow m_stored;
};

} // namespace workstation
