#pragma once

#include "admin/shell/dumpdialogwork.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace quarim {

// The dump dialog: a thin window over DumpDialogWork. Every edit is copied into
// the work's values and the window shows the work's state again afterwards.
// While a run goes on only Stop is enabled, and the dialog cannot be closed.
class TfrmDump : public QDialog {
    Q_OBJECT
public:
    TfrmDump(TAdminSettings& settings, const mysqlaccess::AccessServices& access, QWidget* parent = nullptr);
    ~TfrmDump() override;

    DumpDialogWork& Work() { return m_work; }
    void SetupWindow(const DumpSource& source);
    void ShowProgress(const QString& text, qint64 maximum, qint64 position);

    void cmdConnectClick();
    void comDBChange();
    void OnDumpProfileChange(const QString& name);
    void cmdNewClick();
    void cmdDeleteClick();
    void cmdSaveClick();
    void actDoDumpExecute();
    void cmdStopClick();
    // Refused while a run goes on.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* profilePage();
    QWidget* sourcePage();
    QWidget* targetPage();
    QLineEdit* lineEdit(const char* name, QString TMySQLDumpOptions::*field, bool sourceBox = false);
    QCheckBox* optionBox(const char* name, const QString& caption, mysqlaccess::TMySQLDumpTrgOption option);
    QWidget* fileBox(const char* name, const QString& title, QString TMySQLDumpOptions::*field);
    void showState();
    void setRunning(bool running);

    platform::UiService& m_ui;
    DumpDialogWork m_work;
    bool m_showing = false;
    bool m_running = false;
    qint64 m_progressMaximum = 0;
    qint64 m_progressPosition = 0;

    QTabWidget* m_pages = nullptr;
    QComboBox* comDumpProfiles = nullptr;
    QComboBox* comDB = nullptr;
    QListWidget* lstTables = nullptr;
    QCheckBox* chkConnSourceCompression = nullptr;
    QCheckBox* chkConnTargetCompression = nullptr;
    QCheckBox* chkConnSourceFlush = nullptr;
    QCheckBox* chkConnSourceLockTables = nullptr;
    QStatusBar* Status = nullptr;
    QProgressBar* Prog = nullptr;
    QPushButton* cmdGo = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdStop = nullptr;
    std::map<QLineEdit*, QString TMySQLDumpOptions::*> m_edits;
    std::map<QCheckBox*, mysqlaccess::TMySQLDumpTrgOption> m_optionBoxes;
};

} // namespace quarim
