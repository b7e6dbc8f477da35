/*
 * Builds the "Словари" dialog: a tab widget of eight pages (two tariff grids, a region tree beside
 * a hub grid, four list grids and a stencil memo) above a close button. Each grid comes from
 * makeGrid, which ties a CachedTableModel to a QTableView and routes title clicks, modification
 * and refused cells back to the form. The page builders store each page's widgets in m_pages under
 * its Page index and connect its buttons to AddClick, DeleteClick and SaveClick. Every builder
 * must run before the administrator flag is applied, because that loop walks m_pages and
 * m_stencil.
 */
#include "workstation/telegrams/widgets/tdictioneriesform.h"

#include "platform/uiservice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace workstation {

// The tabs are added in Page order, so a tab's index equals its Page value; pageChanged and
// ShowPage cast the index on that basis. Client types are read before the first pageChanged
// because ShowPage(Tariffs) fills the client box from m_clients.
TDictioneriesForm::TDictioneriesForm(FormServices& forms, DictionariesServices services, QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_s(std::move(services))
{
    setObjectName(QStringLiteral("TDictioneriesForm"));
    setWindowTitle(QStringLiteral("Словари"));
    resize(1200, 600);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->addTab(buildTariffPage(Tariffs), QStringLiteral("Тарифы"));
    m_tabs->addTab(buildTariffPage(MTariffs), QStringLiteral("Международные тарифы"));
    m_tabs->addTab(buildHubPage(), QStringLiteral("Регионы, страны, узлы"));
    m_tabs->addTab(buildListPage(Provinces, true), QStringLiteral("Области"));
    m_tabs->addTab(buildListPage(Towns, true), QStringLiteral("Населенные пункты"));
    m_tabs->addTab(buildListPage(Types, false), QStringLiteral("Виды телеграмм"));
    m_tabs->addTab(buildListPage(Marks, false), QStringLiteral("Служебные отметки"));
    m_tabs->addTab(buildStencilPage(), QStringLiteral("Файл телеграммы"));
    layout->addWidget(m_tabs, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    QPushButton* close = button(QStringLiteral("Закрыть"), QStringLiteral("BitBtnClose"), this);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    // accept goes through the overridden done, so closing by this button still asks about unsaved
    // rows on every page.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Data changes only in administrator mode, and only on the pages that save.
    for (GridPage& p : m_pages) {
        // The FileStencil page has no model, and Types and Marks have no save button, so those two
        // grids stay read-only even for an administrator.
        if (p.model)
            p.model->SetEditable(m_s.adminMode && p.save);
        // A page built without a given button leaves it null and the check skips it: Types and
        // Marks have none, and the stencil page has only a save button.
        for (QPushButton* b : {p.add, p.remove, p.save})
            if (b)
                b->setEnabled(m_s.adminMode);
    }
    m_stencil->setReadOnly(!m_s.adminMode);
    readClientTypes();
    // Connected only after every tab exists, so adding tabs never runs pageChanged against
    // half-built pages.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TDictioneriesForm::pageChanged);
    m_tabs->setCurrentIndex(Tariffs);
    // The first addTab already made index 0 current, so setCurrentIndex(Tariffs) emits no
    // currentChanged; this direct call is what reads the first page.
    pageChanged(Tariffs);
}

QPushButton* TDictioneriesForm::button(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// The grid's object name is "DBGrid" plus the one-based page, e.g. Hubs, value 2, gives "DBGrid3".
// The model is owned by the form, not by parent. Sort indicators show on every grid except the two
// tariff ones, and setSortIndicator(-1) starts them with no column marked.
TDictioneriesForm::GridPage TDictioneriesForm::makeGrid(Page page, const QString& table, const QString& key, QWidget* parent)
{
    GridPage p;
    p.grid = new QTableView(parent);
    p.grid->setObjectName(QStringLiteral("DBGrid%1").arg(int(page) + 1));
    p.model = new CachedTableModel(&m_s.tlg, table, key, this);
    p.grid->setModel(p.model);
    p.grid->verticalHeader()->hide();
    p.grid->horizontalHeader()->setSortIndicatorShown(page != Tariffs && page != MTariffs);
    p.grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    p.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The hub grid gets its widths from scaleHubColumns instead, so it is left out of automatic
    // sizing.
    if (page != Hubs)
        p.grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(p.grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, page](int column) { TitleClick(page, column); });
    // Only a change to modified turns saving on; turning it off again is left to closePage,
    // readSorted, the tariff reads and SaveClick.
    connect(p.model, &CachedTableModel::ModifiedChanged, this, [this, page](bool modified) {
        if (modified)
            enableSave(page);
    });
    // Queued: the grid finishes its edit before the box takes the focus.
    connect(
        p.model, &CachedTableModel::CellRefused, this,
        [this](const QString& reason) {
            Ui().messageBox(QStringLiteral("Ошибка"), reason, platform::MsgIcon::Error, platform::MsgOk);
        },
        Qt::QueuedConnection);
    return p;
}

// The international page has a tariff-region box over "mtarif" and object names ending in "M"; the
// domestic page has client and region boxes over "tarif". A change in any box re-reads the grid,
// but fillBox blocks those signals while it refills, so filling alone never reads. Columns are not
// set here because ReadTariffPage and ReadMTariffPage rebuild them for each choice.
QWidget* TDictioneriesForm::buildTariffPage(Page page)
{
    const bool international = page == MTariffs;
    auto* w = new QWidget(this);
    auto* layout = new QVBoxLayout(w);
    auto* top = new QHBoxLayout;
    if (international) {
        m_mregion = new QComboBox(w);
        m_mregion->setObjectName(QStringLiteral("CB_MRegion"));
        m_mregion->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        top->addWidget(new QLabel(QStringLiteral("Тарифный регион"), w));
        top->addWidget(m_mregion);
        connect(m_mregion, &QComboBox::currentIndexChanged, this, [this] { ReadMTariffPage(); });
    } else {
        m_client = new QComboBox(w);
        m_client->setObjectName(QStringLiteral("CB_Client"));
        m_region = new QComboBox(w);
        m_region->setObjectName(QStringLiteral("CB_Region"));
        m_client->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_region->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        top->addWidget(new QLabel(QStringLiteral("Клиент"), w));
        top->addWidget(m_client);
        top->addWidget(new QLabel(QStringLiteral("Тарифный район"), w));
        top->addWidget(m_region);
        connect(m_client, &QComboBox::currentIndexChanged, this, [this] { ReadTariffPage(); });
        connect(m_region, &QComboBox::currentIndexChanged, this, [this] { ReadTariffPage(); });
    }
    top->addStretch(1);
    layout->addLayout(top);
    GridPage p = makeGrid(page, international ? QStringLiteral("mtarif") : QStringLiteral("tarif"), QStringLiteral("id"), w);
    // The schema counts no tariff ids.
    p.model->SetKeyFromMax(true);
    layout->addWidget(p.grid, 1);
    auto* buttons = new QHBoxLayout;
    const QString suffix = international ? QStringLiteral("M") : QString();
    p.add = button(QStringLiteral("Добавить"), QStringLiteral("BitBtnAdd") + suffix, w);
    p.remove = button(QStringLiteral("Удалить"), QStringLiteral("BitBtnDelete") + suffix, w);
    p.save = button(QStringLiteral("Сохранить"), QStringLiteral("BitBtnSave") + suffix, w);
    for (QPushButton* b : {p.add, p.remove, p.save})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // The lambdas capture only page; AddClick and the others look the widgets up in m_pages when
    // clicked.
    m_pages[page] = p;
    connect(p.add, &QPushButton::clicked, this, [this, page] { AddClick(page); });
    connect(p.remove, &QPushButton::clicked, this, [this, page] { DeleteClick(page); });
    connect(p.save, &QPushButton::clicked, this, [this, page] { SaveClick(page); });
    return w;
}

// The region tree sits left of a splitter and the hub grid over "hub_ind", keyed by "hub_index",
// on the right. The grid stays empty until TreeNodeClick sets a country's statement and reads it.
QWidget* TDictioneriesForm::buildHubPage()
{
    auto* w = new QWidget(this);
    auto* layout = new QVBoxLayout(w);
    auto* split = new QSplitter(w);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TreeNodeClick(item); });
    GridPage p = makeGrid(Hubs, QStringLiteral("hub_ind"), QStringLiteral("hub_index"), split);
    p.model->SetColumns(
        {{QStringLiteral("Индекс"), QStringLiteral("hub_index")}, {QStringLiteral("Насел. пункт"), QStringLiteral("town")}});
    // scaleHubColumns sets both widths itself, so the last column must not stretch past them.
    p.grid->horizontalHeader()->setStretchLastSection(false);
    // With the bar always shown, the viewport width does not change when the rows outgrow the
    // visible height, so the scaled widths stay put.
    p.grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    p.grid->viewport()->installEventFilter(this);
    p.statement = QString(); // set per country
    layout->addWidget(split, 1);
    auto* buttons = new QHBoxLayout;
    p.add = button(QStringLiteral("Добавить узел"), QStringLiteral("BitBtnAddHub"), w);
    p.remove = button(QStringLiteral("Удалить узел"), QStringLiteral("BitBtnDeleteHub"), w);
    p.save = button(QStringLiteral("Сохранить"), QStringLiteral("BitBtnSaveHub"), w);
    for (QPushButton* b : {p.add, p.remove, p.save})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_pages[Hubs] = p;
    connect(p.add, &QPushButton::clicked, this, [this] { AddClick(Hubs); });
    connect(p.remove, &QPushButton::clicked, this, [this] { DeleteClick(Hubs); });
    connect(p.save, &QPushButton::clicked, this, [this] { SaveClick(Hubs); });
    return w;
}

// editable decides whether the page gets a panel with add, delete and save buttons and a search
// field. Rows are read through statement with a sort added by OpenSortedSql; table is only what
// makeGrid gives the model.
QWidget* TDictioneriesForm::buildListPage(Page page, bool editable)
{
    auto* w = new QWidget(this);
    auto* layout = new QVBoxLayout(w);
    QString table;
    std::vector<CachedColumn> columns;
    QString statement;
    switch (page) {
    case Provinces:
        table = QStringLiteral("prds_ind");
        columns = {{QStringLiteral("Область, край"), QStringLiteral("province")},
                   {QStringLiteral("Район"), QStringLiteral("district")},
                   {QStringLiteral("Магистр. индекс"), QStringLiteral("ind1")},
                   {QStringLiteral("Низовой индекс"), QStringLiteral("ind2")}};
        statement = QStringLiteral("select * from prds_ind");
        break;
    case Towns:
        table = QStringLiteral("town_ind");
        columns = {{QStringLiteral("Насел. пункт"), QStringLiteral("TOWN")},
                   {QStringLiteral("Область, край"), QStringLiteral("PROVINCE")},
                   {QStringLiteral("Район"), QStringLiteral("DISTRICT")},
                   {QStringLiteral("Магистр. индекс"), QStringLiteral("IND1")},
                   {QStringLiteral("Низовой индекс"), QStringLiteral("IND2")}};
        statement = QStringLiteral("select * from town_ind");
        break;
    case Types:
        // Each name serves as both title and field; the first matches the alias the statement
        // gives "name".
        for (const char* f : {"Наименование", "cash", "sv_name", "sv_kod", "svc_name", "svw_name", "dx_name", "dx_kod", "active"})
            columns.push_back({QString::fromUtf8(f), QString::fromUtf8(f)});
        statement = QStringLiteral("select name as 'Наименование', cash, sv_name, sv_kod, svc_name,svw_name, dx_name, dx_kod, "
                                   "active from tlg_type");
        break;
    default:
        // The title equals the alias the statement gives "name", so the single column finds its
        // field.
        columns = {{QStringLiteral("НАИМЕНОВАНИЕ"), QStringLiteral("НАИМЕНОВАНИЕ")}};
        statement = QStringLiteral("select name as 'НАИМЕНОВАНИЕ' from grade");
        break;
    }
    GridPage p = makeGrid(page, table, QStringLiteral("id"), w);
    p.model->SetColumns(columns);
    p.statement = statement;
    layout->addWidget(p.grid, 1);
    // Types and Marks return here with no panel and null buttons; the constructor, closePage and
    // enableSave all check those pointers.
    if (!editable) {
        m_pages[page] = p;
        return w;
    }
    p.panel = new QWidget(w);
    auto* buttons = new QHBoxLayout(p.panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    // Only Provinces and Towns are built editable, so the suffix is "Prov" or "Town".
    const QString suffix = page == Provinces ? QStringLiteral("Prov") : QStringLiteral("Town");
    p.add = button(QStringLiteral("Добавить"), QStringLiteral("BitBtnAdd") + suffix, p.panel);
    p.remove = button(QStringLiteral("Удалить"), QStringLiteral("BitBtnDelete") + suffix, p.panel);
    p.save = button(QStringLiteral("Сохранить"), QStringLiteral("BitBtnSave") + suffix, p.panel);
    for (QPushButton* b : {p.add, p.remove, p.save})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* text = new QLineEdit(p.panel);
    text->setObjectName(QStringLiteral("E_Find") + suffix);
    // Only the province page gets a field box. ShowPage fills it with the titles of the first two
    // columns, and ProvincesFind takes its index as a column index. The town search always uses
    // "TOWN".
    if (page == Provinces) {
        m_provinceField = new QComboBox(p.panel);
        m_provinceField->setObjectName(QStringLiteral("CB_FindField"));
        buttons->addWidget(m_provinceField);
        m_provinceText = text;
    } else {
        m_townText = text;
    }
    buttons->addWidget(text);
    QPushButton* find = button(QStringLiteral("Найти"), QStringLiteral("BitBtnFind") + suffix, p.panel);
    buttons->addWidget(find);
    layout->addWidget(p.panel);
    m_pages[page] = p;
    // One search serves both the button and Enter in the text field.
    const auto search = [this, page] { page == Provinces ? ProvincesFind() : TownsFind(); };
    connect(find, &QPushButton::clicked, this, search);
    connect(text, &QLineEdit::returnPressed, this, search);
    connect(p.add, &QPushButton::clicked, this, [this, page] { AddClick(page); });
    connect(p.remove, &QPushButton::clicked, this, [this, page] { DeleteClick(page); });
    connect(p.save, &QPushButton::clicked, this, [this, page] { SaveClick(page); });
    return w;
}

// The page's GridPage has no grid or model, so closePage returns at once for it. The text comes
// from fileStencil in ShowPage and goes to saveFileStencil in SaveClick.
QWidget* TDictioneriesForm::buildStencilPage()
{
    auto* w = new QWidget(this);
    auto* layout = new QVBoxLayout(w);
    m_stencil = new QPlainTextEdit(w);
    m_stencil->setObjectName(QStringLiteral("DBMemo1"));
    layout->addWidget(m_stencil, 1);
    GridPage p;
    p.save = button(QStringLiteral("Сохранить"), QStringLiteral("BitBtnSaveStencil"), w);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(p.save);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_pages[FileStencil] = p;
    connect(p.save, &QPushButton::clicked, this, [this] { SaveClick(FileStencil); });
    return w;
}

} // namespace workstation
