#pragma once

#include "workstation/core/db/cachedtablemodel.h"
#include "workstation/core/forms/widgets/tbaseform.h"
#include "workstation/telegrams/dictionaries/tlgdictionaries.h"

#include <QDialog>

#include <array>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace workstation {

class DbConnection;

struct DictionariesServices {
    DbConnection& tlg;
    bool adminMode = false;
    // The workplace's file stencil, its saving, and a fresh read of the workplace.
    std::function<QString()> fileStencil;
    std::function<void(const QString&)> saveFileStencil;
    std::function<void()> refreshWorkplace;
};

// "Словари": the telegram reference tables. Outside administrator mode every page
// is read-only. Each grid keeps its edits until "Сохранить"; re-reading, leaving
// the page or closing the window asks "Сохранить изменения?" when some are unsaved.
class TDictioneriesForm : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    enum Page { Tariffs, MTariffs, Hubs, Provinces, Towns, Types, Marks, FileStencil, PageCount };

    TDictioneriesForm(FormServices& forms, DictionariesServices services, QWidget* owner);

    void ShowPage(Page page);
    void ReadTariffPage();
    void ReadMTariffPage();

    QTabWidget* PageControl() const { return m_tabs; }
    QTableView* Grid(Page page) const { return m_pages[page].grid; }
    CachedTableModel* Model(Page page) const { return m_pages[page].model; }
    QPushButton* AddButton(Page page) const { return m_pages[page].add; }
    QPushButton* DeleteButton(Page page) const { return m_pages[page].remove; }
    QPushButton* SaveButton(Page page) const { return m_pages[page].save; }
    QComboBox* ClientBox() const { return m_client; }
    QComboBox* RegionBox() const { return m_region; }
    QComboBox* MRegionBox() const { return m_mregion; }
    QTreeWidget* RegionTree() const { return m_tree; }
    QComboBox* ProvinceSearchField() const { return m_provinceField; }
    QLineEdit* ProvinceSearchText() const { return m_provinceText; }
    QLineEdit* TownSearchText() const { return m_townText; }
    QPlainTextEdit* StencilMemo() const { return m_stencil; }

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Handlers, reached only through the tree, titles and buttons.
    // A node of the region tree: a country opens its hubs, anything else closes them.
    void TreeNodeClick(QTreeWidgetItem* item);
    void ProvincesFind();
    void TownsFind();
    // The title of a grid's column was clicked.
    void TitleClick(Page page, int column);
    // "Добавить" / "Удалить" / "Сохранить" of a page; false when nothing was done.
    bool AddClick(Page page);
    bool DeleteClick(Page page);
    bool SaveClick(Page page);

    struct GridPage {
        QTableView* grid = nullptr;
        CachedTableModel* model = nullptr;
        QPushButton* add = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* save = nullptr;
        QWidget* panel = nullptr; // the buttons and search of the page
        QString statement;        // for the sortable grids
        SortMarker sort;
    };

    QWidget* buildTariffPage(Page page);
    QWidget* buildHubPage();
    QWidget* buildListPage(Page page, bool withSearch);
    QWidget* buildStencilPage();
    // A grid over one table, its rows written back by the key.
    GridPage makeGrid(Page page, const QString& table, const QString& key, QWidget* parent);
    QPushButton* button(const QString& caption, const QString& name, QWidget* parent);

    // The before-close check of a page's rows; then the flag is clear.
    void closePage(Page page);
    // Reads the page's rows; false (no rows) when the statement failed.
    bool openPage(Page page, const QString& sql);
    void readSorted(Page page);
    void enableSave(Page page);
    void scaleHubColumns();
    void pageChanged(int index);
    void readClientTypes();

    DictionariesServices m_s;
    QTabWidget* m_tabs = nullptr;
    std::array<GridPage, PageCount> m_pages{};
    QComboBox* m_client = nullptr;
    QComboBox* m_region = nullptr;
    QComboBox* m_mregion = nullptr;
    std::vector<std::pair<int, QString>> m_clients;
    std::vector<std::pair<int, QString>> m_regions;
    std::vector<std::pair<int, QString>> m_mregions;
    int m_clientId = 0;
    int m_regionId = 0;
    int m_mregionId = 0;
    QTreeWidget* m_tree = nullptr;
    std::optional<int> m_countryId;
    QComboBox* m_provinceField = nullptr;
    QLineEdit* m_provinceText = nullptr;
    QLineEdit* m_townText = nullptr;
    QPlainTextEdit* m_stencil = nullptr;
    int m_shownPage = -1;
    bool m_closing = false; // the window is going: no more questions
};

} // namespace workstation
