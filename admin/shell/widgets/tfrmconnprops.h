#pragma once

#include "admin/shell/connpropswork.h"
#include "mysqlaccess/model/admmodel.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace quarim {

class TfrmMain;

// Edits one stored connection: its login and start behaviour on the first page,
// its per-database settings on the second. Tests the login and lists the
// databases with a connection of its own; OK writes the connection back and has
// the main window store all connections.
class TfrmConnProps : public QDialog {
    Q_OBJECT
public:
    TfrmConnProps(TfrmMain& mainWindow, mysqlaccess::MySqlClient* client = nullptr);
    ~TfrmConnProps() override;

    bool IsNew = false;
    mysqlaccess::TAdmServer* Connection = nullptr;

    void LoadFromConnection();
    bool LoadDatabaseList();
    const ConnPropsWork& WorkList() const { return m_work; }
    mysqlaccess::TMySQLServer& srv() { return m_srv; }

    void SetAllChecked(bool checked);

protected:
    void done(int result) override;

private:
    // Handlers, reached only through the buttons and the list.
    void cmdOKClick();
    void cmdTestConnClick();
    void cmdAddDBClick();
    void cmdRemoveDBClick();
    void clbDBDblClick();
    void chkAskPwdClick();
    void chkUseAdvClick();
    void chkShowAllDBsClick();
    void clbDBClick();
    void clbDBCheckStateChanged(QListWidgetItem* item);
    void pageChanged(int index);
    void setItemChecked(QListWidgetItem* item, bool checked);
    void setItemAutoOpen(QListWidgetItem* item, bool autoOpen);
    void showCheckBoxes(bool show);
    QListWidgetItem* addItem(const QString& caption, bool checked, bool autoOpen);
    ConnFields fields() const;

    TfrmMain& m_main;
    mysqlaccess::TMySQLServer m_srv;
    QString m_originalName;
    QStringList m_databaseNames;
    ConnPropsWork m_work;
    bool m_accepted = false;
    int m_page = 0;
    bool m_updatingEdits = false;

    QTabWidget* m_pages;
    QLineEdit* edtConnName;
    QLineEdit* edtHostName;
    QLineEdit* edtPort;
    QLineEdit* edtUserName;
    QLineEdit* edtPassword;
    QCheckBox* chkAskPwd;
    QCheckBox* chkAutoConnect;
    QCheckBox* chkCompress;
    QLineEdit* edtQuerySavePath;
    QCheckBox* chkUseAdv;
    QCheckBox* chkShowAllDBs;
    QListWidget* clbDB;
    QPushButton* cmdAddDB;
    QPushButton* cmdRemoveDB;
    QPushButton* cmdSelectAll;
    QPushButton* cmdDeselectAll;
    QLineEdit* edtAdvUserName;
    QLineEdit* edtAdvPassword;
    QLabel* lblServer;
    QLabel* lblServerVersion;
    QLabel* lblClientVersion;
    QLabel* lblProtocol;
    QLabel* lblInfo;
};

} // namespace quarim
