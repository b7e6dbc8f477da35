#pragma once

#include "importplugin/catalog.h"
#include "importplugin/odbc/odbc.h"
#include "importplugin/toc2my.h"

#include <QDialog>

#include <exception>
#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace mysqlaccess {
class TMySQLServer;
}

namespace platform {
class UiService;
}

namespace ilquent {

// What a failure of the wizard or its transfer says to the user: the server's or the
// driver's text, or the exception's own.
QString FailureText(const std::exception_ptr& failure);

// The import wizard "ODBC -> MySQL": data source, tables, summary, then the transfer
// with two meters and Stop.
class TfrmWizMain : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 436;
    static constexpr int kClientHeight = 360;
    static constexpr int kLastStep = 2;
    static constexpr const char* kHelpFileName = "ilquent.html";

    // Imports into the host's connection (not owned) and asks the user through
    // the host's UI service, reached from that connection.
    explicit TfrmWizMain(mysqlaccess::TMySQLServer& server, QWidget* parent = nullptr);
    ~TfrmWizMain() override;

    mysqlaccess::TMySQLServer* Server = nullptr;

    int Step() const { return m_step; }
    bool SourceConnected() const { return m_sourceConnected; }
    Toc2my& Engine() { return m_engine; }

    void GoStep(int delta);
    void DSListBoxClick();
    void MoveListItems(QListWidget* source, QListWidget* target, bool all);
    void EngineProgress(const QString& overall, const QString& table, int overallPercent, int tablePercent);
    void cmdNextClick();
    void cmdBackClick();
    void cmdFinishClick();
    void cmdCancelClick();
    void cmdStopClick();
    void ShowHelp();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    QWidget* buildStep0();
    QWidget* buildStep1();
    QWidget* buildStep2();
    QWidget* buildFinish();
    QWidget* buildBottom();
    void FormShow();
    void fillSummary();
    void fillSourceInfo();
    void afterMove();
    void setTransferRunning(bool running);
    bool confirm(const QString& text);
    // Runs an event handler; an error is shown in a box and the wizard stays open.
    void guarded(const std::function<void()>& handler);

    platform::UiService& m_ui;
    odbc::Connection m_source;
    Catalog m_catalog{m_source};
    Toc2my m_engine;
    int m_step = 0;
    bool m_sourceConnected = false;
    // Why the data source last tried could not be connected.
    QString m_sourceFailure;
    bool m_shown = false;
    bool m_running = false;
    bool m_closeAfterTransfer = false;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_pnlStep[kLastStep + 1] = {};
    QWidget* m_pnlFinish = nullptr;
    QListWidget* m_dsListBox = nullptr;
    QPlainTextEdit* m_mmoSourceInfo = nullptr;
    QListWidget* m_lstTables = nullptr;
    QListWidget* m_lstSelTables = nullptr;
    QPushButton* m_cmdSelTable = nullptr;
    QPushButton* m_cmdSelAllTables = nullptr;
    QPushButton* m_cmdRemTable = nullptr;
    QPushButton* m_cmdRemAllTables = nullptr;
    QTableWidget* m_grdSummary = nullptr;
    QLabel* m_lblOverAllProgress = nullptr;
    QLabel* m_lblTableProgress = nullptr;
    QProgressBar* m_mtrOverAll = nullptr;
    QProgressBar* m_mtrTable = nullptr;
    QPushButton* m_cmdStop = nullptr;
    QLabel* m_lblHint = nullptr;
    QPushButton* m_cmdBack = nullptr;
    QPushButton* m_cmdNext = nullptr;
    QPushButton* m_cmdFinish = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace ilquent
