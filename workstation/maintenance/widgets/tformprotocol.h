#pragma once

#include "workstation/maintenance/journalviewer.h"

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTabWidget;
class QWidget;

namespace platform {
class UiService;
}

namespace workstation {

class JournalGridModel;

// "Протокол работы": the journal as it stands in the journal database, by day,
// module and text, coloured by record type, with its search.
class TFormProtocol : public QDialog {
    Q_OBJECT
public:
    // `saveJournals` is the upload button's work (modules' journals, then ours);
    // `refresh` the period of "Автообновление".
    TFormProtocol(platform::UiService& ui, JournalViewer& viewer, std::function<void()> saveJournals, QWidget* parent = nullptr,
                  std::chrono::milliseconds refresh = std::chrono::milliseconds(JournalViewer::kRefreshMs));
    ~TFormProtocol() override;

    QListWidget* DayList() const { return m_days; }
    const std::vector<QCheckBox*>& ModuleBoxes() const { return m_moduleBoxes; }
    QLineEdit* TextFilter() const { return m_textFilter; }
    QRadioButton* Position(TextPosition position) const { return m_positions[int(position)]; }
    QLineEdit* SearchText() const { return m_searchText; }
    QPushButton* SearchButton() const { return m_searchButton; }
    QTableView* Grid() const { return m_grid; }
    QTimer& RefreshTimer() { return m_refreshTimer; }
    QWidget* ToolsPanel() const { return m_tools; }
    // Why the last refresh or selection failed; empty after one that did not.
    QLabel* Status() const { return m_status; }

private:
    void BuildView();
    void SearchClick();
    void UploadClick();
    void SetAutoRefresh(bool on);
    void RefreshTimerTimer();
    void ToggleTools();
    QStringList selectedDays() const;
    JournalFilter filter() const;
    void showCurrentRow();
    void fillDays();
    // The day list as the viewer has it now, the days still there kept selected.
    void relistDays();
    void showFailure();

    platform::UiService& m_ui;
    JournalViewer& m_viewer;
    std::function<void()> m_saveJournals;
    JournalGridModel* m_model = nullptr;
    QWidget* m_tools = nullptr;
    QListWidget* m_days = nullptr;
    std::vector<QCheckBox*> m_moduleBoxes;
    QLineEdit* m_textFilter = nullptr;
    QWidget* m_positionGroup = nullptr;
    QRadioButton* m_positions[3] = {};
    QLineEdit* m_searchText = nullptr;
    QPushButton* m_searchButton = nullptr;
    QCheckBox* m_autoRefresh = nullptr;
    QLabel* m_status = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_module = nullptr;
    QLineEdit* m_type = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_time = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QTimer m_refreshTimer;
};

} // namespace workstation
