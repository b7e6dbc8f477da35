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

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

// Edits one stored connection: its login and start behaviour on the first page,
// its per-database settings on the second. Tests the login and lists the
// databases with a connection of its own; OK writes the fields back into the
// connection and accepts, any other way out rejects. Storing the connections,
// renaming its stored key and node, and dropping a new connection that was not
// accepted are the opener's, after exec().
class TfrmConnProps : public QDialog {
    Q_OBJECT
public:
    // programFolder: where browsing for the query folder starts while none is set.
    TfrmConnProps(QWidget* parent, QString programFolder, const mysqlaccess::AccessServices& access);
    ~TfrmConnProps() override;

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

    platform::UiService& m_ui;
    QString m_programFolder;
    mysqlaccess::TMySQLServer m_srv;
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
