#pragma once

#include "workstation/core/db/dbquery.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class UiService;
}

namespace workstation {

class DbConnection;
class ReportText;
class StartupSettings;

// "Статистика использования Интернета": the workplace's Internet traffic and
// computer use by month, as a text table in the memo or as a printable report.
class TInetStat : public QDialog {
    Q_OBJECT
public:
    struct Context {
        DbConnection& connection; // PayConn: the temporary tables live on its session
        StartupSettings& settings;
        ReportText& report;
        platform::UiService& ui; // a failed query is told through it
        // The workplace's printer type: not 0 prints the report instead of the memo.
        std::function<int()> printerType;
        // Shows the report (HTML); the window's own preview when empty.
        std::function<void(const QString& html)> showReport;
    };
    TInetStat(Context context, QWidget* parent);

    void dateChange();
    void CB_UseBackupClick();
    void BitBtnOkClick();

    QLineEdit* stat_begin() const { return m_begin; }
    QLineEdit* stat_end() const { return m_end; }
    QCheckBox* CB_UseBackup() const { return m_useBackup; }
    QListWidget* LB_Backups() const { return m_backups; }
    QPushButton* BitBtnOk() const { return m_ok; }
    QPlainTextEdit* Memo1() const { return m_memo; }

private:
    Context m_context;
    DbQuery m_queryInetStat;
    QLineEdit* m_begin = nullptr;
    QLineEdit* m_end = nullptr;
    QCheckBox* m_useBackup = nullptr;
    QListWidget* m_backups = nullptr;
    QPushButton* m_ok = nullptr;
    QPlainTextEdit* m_memo = nullptr;
};

} // namespace workstation
