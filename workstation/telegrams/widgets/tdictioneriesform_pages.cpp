/*
 * Carries the behaviour of the dictionaries dialog's pages: reading, closing, sorting, searching
 * and editing their rows. pageChanged closes the page being left, then ShowPage reads the new one.
 * Every later re-read also passes through closePage, which asks "Сохранить изменения?" when the
 * model holds pending updates. A page's save button turns on when its model reports a change and
 * off after a close, a read or a successful save; the hub page is the exception, keeping saving on
 * in administrator mode.
 */
#include "workstation/telegrams/widgets/tdictioneriesform.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbfailure.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/money/moneytext.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

namespace workstation {

namespace {

const QString kSaveQuestion = QStringLiteral("Сохранить изменения?");
// Item data roles of the region tree: the node's region or country id, and whether it is a country
// that has an id.
constexpr int kNodeId = Qt::UserRole;
constexpr int kNodeHasCountry = Qt::UserRole + 1;
const std::vector<int> kHubColumnWidths{64, 200};

// A failed statement gives an empty list, which leaves the box filled from it empty and makes the
// tariff reads stop at their index check.
std::vector<std::pair<int, QString>> readList(DbConnection& connection, const QString& sql, const QString& nameField)
{
    std::vector<std::pair<int, QString>> list;
    DbQuery query(&connection);
    if (DbExecSQL(&query, sql, 1, 1) != 0)
        return list;
    for (query.first(); !query.eof(); query.next())
        list.emplace_back(DbGetInt(&query, QStringLiteral("id")), DbGetString(&query, nameField));
    return list;
}

// The box keeps its chosen row over a new read (the first row the first time).
void fillBox(QComboBox* box, const std::vector<std::pair<int, QString>>& list)
{
    // Without the blocker each refill would run ReadTariffPage or ReadMTariffPage halfway; the
    // callers read afterwards themselves.
    const QSignalBlocker quiet(box);
    const QString chosen = box->currentText();
    box->clear();
    for (const auto& [id, name] : list)
        box->addItem(name, id);
    const int again = box->findText(chosen);
    // E.g. if "A" was chosen and the new list has it third, the index is 2; if "A" is gone, 0; an
    // empty list gives -1, which the tariff reads take as nothing chosen.
    box->setCurrentIndex(again >= 0 ? again : (list.empty() ? -1 : 0));
}

// The page's pending rows written; on a failure the server's message is shown and
// they stay pending.
bool applyPage(platform::UiService& ui, CachedTableModel& model)
{
    try {
        model.ApplyUpdates();
        return true;
    } catch (const DbError& error) {
        ui.messageBox(QStringLiteral("Ошибка"), DbFailureText(QStringLiteral("Изменения справочника не записаны."), error),
                      platform::MsgIcon::Error, platform::MsgOk);
        return false;
    }
}

// A tariff value kept in kopecks, shown and typed in roubles by the rule of every
// amount; text it refuses leaves the cell as it was and says why.
CachedColumn kopecksColumn(const QString& title, const QString& field)
{
    // Stored text that is not a number becomes 0 through toLongLong before formatting. The third
    // function reads the text again only to name the problem.
    return {title, field, [](const QString& kopecks) { return formatRoubles(kopecks.toLongLong()); },
            [](const QString& roubles) -> std::optional<QString> {
                const AmountReading amount = ReadAmount(roubles);
                return amount.ok() ? std::optional<QString>(QString::number(amount.kopecks)) : std::nullopt;
            },
            [title](const QString& roubles) { return AmountProblemText(title, ReadAmount(roubles).problem); }};
}

} // namespace

// The list is only kept here; ShowPage puts it into the client box the first time the tariff page
// is shown.
void TDictioneriesForm::readClientTypes()
{
    // The main database by its fixed name: both databases live on one server.
    m_clients
        = readList(m_s.tlg, QStringLiteral("select * from winzelk.clienttypes where use_in_tlg > 0"), QStringLiteral("name"));
}

// Leaving the stencil page re-reads the workplace whether or not the stencil was saved.
// m_shownPage starts at -1, so the first call closes nothing. E.g. going from Tariffs to Hubs
// closes Tariffs, then reads Hubs.
void TDictioneriesForm::pageChanged(int index)
{
    if (m_shownPage == FileStencil && m_s.refreshWorkplace)
        m_s.refreshWorkplace();
    if (m_shownPage >= 0 && m_shownPage != index && m_shownPage != FileStencil)
        closePage(Page(m_shownPage));
    m_shownPage = index;
    ShowPage(Page(index));
}

void TDictioneriesForm::ShowPage(Page page)
{
    switch (page) {
    case Tariffs:
        // The boxes are filled only while the region box is empty, normally on the first showing;
        // later showings keep the choices and only re-read the grid.
        if (m_region->count() == 0) {
            m_regions = readList(m_s.tlg, QStringLiteral("select id, name as 'РЕГИОН' from region"), QStringLiteral("РЕГИОН"));
            fillBox(m_client, m_clients);
            fillBox(m_region, m_regions);
        }
        ReadTariffPage();
        break;
    case MTariffs:
        if (m_mregion->count() == 0) {
            m_mregions = readList(m_s.tlg, QStringLiteral("select id, name as 'РЕГИОН' from mregion"), QStringLiteral("РЕГИОН"));
            fillBox(m_mregion, m_mregions);
        }
        ReadMTariffPage();
        break;
    case Hubs: {
        // The hub page is rebuilt on every showing: pending hub rows are asked about, the grid is
        // emptied and no country stays chosen, so adding and deleting wait for a country click.
        closePage(Hubs);
        m_pages[Hubs].model->Close();
        m_countryId.reset();
        m_pages[Hubs].add->setEnabled(false);
        m_pages[Hubs].remove->setEnabled(false);
        m_tree->clear();
        DbQuery query(&m_s.tlg);
        std::vector<RegionTreeRow> rows;
        if (DbExecSQL(&query, kRegionTreeSql, 1, 1) == 0)
            for (query.first(); !query.eof(); query.next()) {
                int error = 0;
                // A non-zero error means the row gave no country_id, so the row is passed on
                // without a country id.
                const int country = DbGetInt(&query, QStringLiteral("country_id"), &error);
                rows.push_back({DbGetInt(&query, QStringLiteral("region_id")), DbGetString(&query, QStringLiteral("region_name")),
                                error ? std::nullopt : std::optional(country),
                                DbGetString(&query, QStringLiteral("country_name"))});
            }
        for (const RegionNode& region : BuildRegionTree(rows)) {
            auto* top = new QTreeWidgetItem(m_tree, {region.name});
            top->setData(0, kNodeId, region.regionId);
            top->setData(0, kNodeHasCountry, false);
            for (const RegionNode::Country& country : region.countries) {
                auto* child = new QTreeWidgetItem(top, {country.name});
                // A country without an id stores 0 and is marked as no country, so TreeNodeClick
                // treats it like a region node.
                child->setData(0, kNodeId, country.id.value_or(0));
                child->setData(0, kNodeHasCountry, country.id.has_value());
            }
        }
        m_tree->expandAll();
        scaleHubColumns();
        break;
    }
    case Provinces: {
        readSorted(Provinces);
        // The items must stay in the order of the grid's first two columns, province then
        // district, because ProvincesFind uses the index as a column index.
        const QSignalBlocker quiet(m_provinceField);
        m_provinceField->clear();
        m_provinceField->addItems({QStringLiteral("Область, край"), QStringLiteral("Район")});
        m_provinceField->setCurrentIndex(0);
        break;
    }
    case Towns:
    case Types:
    case Marks:
        readSorted(page);
        break;
    case FileStencil:
        m_stencil->setPlainText(m_s.fileStencil ? m_s.fileStencil() : QString());
        break;
    case PageCount:
        break;
    }
}

// Close runs after either answer, and whether or not applying succeeded. The panel stays disabled
// until readSorted reads successfully.
void TDictioneriesForm::closePage(Page page)
{
    GridPage& p = m_pages[page];
    if (!p.model)
        return;
    if (!m_closing && p.model->HasPendingUpdates()) {
        const platform::MsgButton answer
            = Ui().messageBox(QString(), kSaveQuestion, platform::MsgIcon::None, platform::MsgOk | platform::MsgCancel);
        if (answer == platform::MsgOk)
            applyPage(Ui(), *p.model);
    }
    p.model->Close();
    if (p.panel)
        p.panel->setEnabled(false);
    // The hub page's saving stays on in administrator mode.
    if (p.save && page != Hubs)
        p.save->setEnabled(false);
}

bool TDictioneriesForm::openPage(Page page, const QString& sql)
{
    CachedTableModel& model = *m_pages[page].model;
    model.setSql(sql);
    try {
        model.Open();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void TDictioneriesForm::enableSave(Page page)
{
    if (m_pages[page].save)
        m_pages[page].save->setEnabled(m_s.adminMode);
}

// Closing first means unsaved rows are asked about before any re-read. The sort indicator goes to
// the column whose field is the sort field; with no match it gets -1, which clears it.
void TDictioneriesForm::readSorted(Page page)
{
    GridPage& p = m_pages[page];
    closePage(page);
    const bool open = openPage(page, OpenSortedSql(p.statement, p.sort));
    if (p.panel)
        p.panel->setEnabled(open);
    if (p.save)
        p.save->setEnabled(false);
    int column = -1;
    for (int c = 0; c < int(p.model->Columns().size()); ++c)
        if (p.model->Columns()[std::size_t(c)].field == p.sort.field)
            column = c;
    p.grid->horizontalHeader()->setSortIndicator(column, p.sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// With nothing chosen in either box the grid stays closed. The columns are rebuilt for every
// choice because TariffColumn derives the value fields from the client and region ids.
void TDictioneriesForm::ReadTariffPage()
{
    closePage(Tariffs);
    if (m_client->currentIndex() < 0 || m_region->currentIndex() < 0)
        return;
    m_clientId = m_client->currentData().toInt();
    m_regionId = m_region->currentData().toInt();
    m_pages[Tariffs].model->SetColumns(
        {{QStringLiteral("Наименование"), QStringLiteral("MENU")},
         kopecksColumn(QStringLiteral("Обыкновенная"), TariffColumn(m_clientId, m_regionId, 1)),
         kopecksColumn(QStringLiteral("Срочная"), TariffColumn(m_clientId, m_regionId, 2)),
         kopecksColumn(QStringLiteral("Телеграмма-письмо"), TariffColumn(m_clientId, m_regionId, 3))});
    openPage(Tariffs, ReadTariffSql(m_clientId, m_regionId));
    m_pages[Tariffs].save->setEnabled(false);
}

void TDictioneriesForm::ReadMTariffPage()
{
    closePage(MTariffs);
    if (m_mregion->currentIndex() < 0)
        return;
    m_mregionId = m_mregion->currentData().toInt();
    m_pages[MTariffs].model->SetColumns({{QStringLiteral("Наименование"), QStringLiteral("MENU")},
                                         kopecksColumn(QStringLiteral("Обыкновенная"), MTariffColumn(m_mregionId, 1)),
                                         kopecksColumn(QStringLiteral("Срочная"), MTariffColumn(m_mregionId, 2))});
    openPage(MTariffs, ReadMTariffSql(m_mregionId));
    m_pages[MTariffs].save->setEnabled(false);
}

// A region node, or a country without an id, leaves no country chosen: adding and deleting go off
// while saving stays on for an administrator. A country node reads its hubs with the current sort,
// so a sort chosen earlier carries over to the next country.
void TDictioneriesForm::TreeNodeClick(QTreeWidgetItem* item)
{
    GridPage& p = m_pages[Hubs];
    closePage(Hubs);
    if (!item || !item->data(0, kNodeHasCountry).toBool()) {
        m_countryId.reset();
        p.add->setEnabled(false);
        p.remove->setEnabled(false);
        p.save->setEnabled(m_s.adminMode);
        return;
    }
    m_countryId = item->data(0, kNodeId).toInt();
    p.statement = HubRowsSql(*m_countryId);
    openPage(Hubs, OpenSortedSql(p.statement, p.sort));
    for (QPushButton* b : {p.add, p.remove, p.save})
        b->setEnabled(m_s.adminMode);
    scaleHubColumns();
}

void TDictioneriesForm::scaleHubColumns()
{
    QTableView* grid = m_pages[Hubs].grid;
    const int available = grid->viewport()->width();
    const std::vector<int> widths = ScaleColumnWidths(kHubColumnWidths, available);
    // Bounded by the model's column count too, so a grid with fewer columns than design widths
    // gets only its own.
    for (std::size_t i = 0; i < widths.size() && int(i) < grid->model()->columnCount(); ++i)
        grid->setColumnWidth(int(i), widths[i]);
}

bool TDictioneriesForm::eventFilter(QObject* watched, QEvent* event)
{
    // The hub columns follow the grid's own width, scroll bar left out.
    if (event->type() == QEvent::Resize && watched == m_pages[Hubs].grid->viewport())
        scaleHubColumns();
    return QDialog::eventFilter(watched, event);
}

// Index 0 picks province and 1 picks district. The rows are re-read ascending by that field, which
// asks about unsaved rows first; a negative FindPrefix result selects nothing.
void TDictioneriesForm::ProvincesFind()
{
    GridPage& p = m_pages[Provinces];
    const QString text = m_provinceText->text();
    const int chosen = m_provinceField->currentIndex();
    if (!p.model->Active() || text.isEmpty() || chosen < 0)
        return;
    const QString field = p.model->Columns()[std::size_t(chosen)].field;
    p.sort = SortMarker{field, false};
    readSorted(Provinces);
    const int row = p.model->FindPrefix(field, text);
    if (row >= 0)
        p.grid->selectRow(row);
}

void TDictioneriesForm::TownsFind()
{
    GridPage& p = m_pages[Towns];
    const QString text = m_townText->text();
    if (!p.model->Active() || text.isEmpty())
        return;
    p.sort = SortMarker{QStringLiteral("TOWN"), false};
    readSorted(Towns);
    const int row = p.model->FindPrefix(QStringLiteral("TOWN"), text);
    if (row >= 0)
        p.grid->selectRow(row);
}

void TDictioneriesForm::TitleClick(Page page, int column)
{
    GridPage& p = m_pages[page];
    // The tariff grids have no sort: a click only reads them again.
    if (page == Tariffs)
        return ReadTariffPage();
    if (page == MTariffs)
        return ReadMTariffPage();
    if (column < 0 || column >= int(p.model->Columns().size()))
        return;
    p.sort = ToggleSortMarker(p.sort, p.model->Columns()[std::size_t(column)].field);
    // The hub grid is re-read here instead of through readSorted, which would turn its save button
    // off. With no country chosen, the new sort is only kept for the next country click.
    if (page == Hubs) {
        if (!m_countryId)
            return;
        closePage(Hubs);
        openPage(Hubs, OpenSortedSql(p.statement, p.sort));
        p.grid->horizontalHeader()->setSortIndicator(column, p.sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    readSorted(page);
}

bool TDictioneriesForm::AddClick(Page page)
{
    GridPage& p = m_pages[page];
    if (!m_s.adminMode || !p.model || !p.model->Active() || (page == Hubs && !m_countryId))
        return false;
    const int row = p.model->AppendRow();
    if (row < 0)
        return false;
    // A new hub row gets the chosen country's id, so it is written under that country.
    if (page == Hubs)
        p.model->SetValue(row, QStringLiteral("country"), QString::number(*m_countryId));
    p.grid->selectRow(row);
    return true;
}

bool TDictioneriesForm::DeleteClick(Page page)
{
    GridPage& p = m_pages[page];
    if (!m_s.adminMode || !p.model || !p.model->Active())
        return false;
    // The row is the current cell's, else the first selected row, else -1; DeleteRow's result is
    // returned unchanged.
    const QModelIndex current = p.grid->currentIndex();
    const int row = current.isValid()
        ? current.row()
        : (p.grid->selectionModel()->selectedRows().isEmpty() ? -1 : p.grid->selectionModel()->selectedRows().first().row());
    return p.model->DeleteRow(row);
}

// True is returned for the stencil even when no saveFileStencil callback is set. A failed apply
// leaves the save button on.
bool TDictioneriesForm::SaveClick(Page page)
{
    if (!m_s.adminMode)
        return false;
    if (page == FileStencil) {
        if (m_s.saveFileStencil)
            m_s.saveFileStencil(m_stencil->toPlainText());
        return true;
    }
    GridPage& p = m_pages[page];
    if (!applyPage(Ui(), *p.model))
        return false;
    if (page != Hubs)
        p.save->setEnabled(false);
    return true;
}

void TDictioneriesForm::done(int result)
{
    // Nothing is dropped silently: every page with unsaved rows asks first.
    for (int page = 0; page < PageCount; ++page)
        if (page != FileStencil)
            closePage(Page(page));
    // Set only after the loop, so each page is still asked about; any closePage after this asks
    // nothing.
    m_closing = true;
    QDialog::done(result);
}

} // namespace workstation
