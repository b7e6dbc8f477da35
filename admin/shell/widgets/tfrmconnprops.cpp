/*
 * Edits one stored server connection in a two-page dialog. LoadFromConnection copies Connection
 * into the widgets, and OK writes fields() back through ApplyConnFields; when advanced settings
 * are on, OK also applies the per-database list held in m_work. Leaving the first page calls
 * LoadDatabaseList, which opens the dialog's own m_srv with the typed login, fills the server
 * labels and rebuilds the list from m_work.ListItems. If that fails, the tab goes back to the
 * first page. Each list item keeps its show and auto-open flags in custom data roles, so the flags
 * survive while the check boxes are hidden, and every list or per-database login edit goes to
 * m_work keyed by the item's text.
 */
#include "admin/shell/widgets/tfrmconnprops.h"

#include "admin/shell/widgets/images.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quarim {

namespace {

// Custom item roles above Qt::UserRole keep the show flag and the auto-open flag apart from Qt's
// own roles. kCheckedRole holds the show flag even while the item's check box is removed.
constexpr int kCheckedRole = Qt::UserRole + 1;
constexpr int kAutoOpenRole = Qt::UserRole + 2;

// Both connection attempts report a failure this way: the exception's message in an error box
// titled like the dialog.
void propertiesErrorBox(platform::UiService& ui, const std::exception& e)
{
    ui.messageBox(QStringLiteral("Connection Properties"), mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
}

// Sets the object name and returns the same widget, so creating and naming fit in one expression.
template<typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// Builds both pages, the OK/Cancel row and every signal connection, but loads no data.
// LoadFromConnection has to follow once Connection is set.
TfrmConnProps::TfrmConnProps(QWidget* parent, QString programFolder, const mysqlaccess::AccessServices& access)
    : QDialog(parent)
    , m_ui(access.ui)
    , m_programFolder(std::move(programFolder))
    , m_srv(access)
{
    setObjectName(QStringLiteral("frmConnProps"));
    setWindowTitle(QStringLiteral("Connection Properties"));
    // m_srv serves only to test the login and read database names. With the prompt off, opening it
    // uses just the fields copied from the form.
    m_srv.SetLoginPrompt(false);

    m_pages = named(new QTabWidget(this), "PageControl");
    auto* settings = named(new QWidget, "tabSettings");
    auto* form = new QFormLayout(settings);
    edtConnName = named(new QLineEdit, "edtConnName");
    edtHostName = named(new QLineEdit, "edtHostName");
    // The port starts as 3306, MySQL's default, until LoadFromConnection overwrites it.
    edtPort = named(new QLineEdit(QStringLiteral("3306")), "edtPort");
    edtUserName = named(new QLineEdit, "edtUserName");
    edtPassword = named(new QLineEdit, "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    chkAskPwd = named(new QCheckBox(QStringLiteral("Always ask")), "chkAskPwd");
    chkAutoConnect = named(new QCheckBox(QStringLiteral("Auto Connect")), "chkAutoConnect");
    chkCompress = named(new QCheckBox(QStringLiteral("Use Compression")), "chkCompress");
    edtQuerySavePath = named(new QLineEdit, "edtQuerySavePath");
    // The path can only change through the browse button.
    edtQuerySavePath->setReadOnly(true);
    auto* browse = named(new QToolButton, "edtQuerySavePathButton");
    browse->setText(QStringLiteral("..."));
    auto* cmdTestConn = named(new QPushButton(QStringLiteral("Test Connection")), "cmdTestConn");
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(edtPassword);
    passwordRow->addWidget(chkAskPwd);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edtQuerySavePath);
    pathRow->addWidget(browse);
    form->addRow(QStringLiteral("Connection Name:"), edtConnName);
    form->addRow(QStringLiteral("Host name/IP address:"), edtHostName);
    form->addRow(QStringLiteral("Port:"), edtPort);
    form->addRow(QStringLiteral("User name:"), edtUserName);
    form->addRow(QStringLiteral("Password:"), passwordRow);
    form->addRow(QString(), chkAutoConnect);
    form->addRow(QString(), chkCompress);
    form->addRow(QStringLiteral("Settings Save Path:"), pathRow);
    form->addRow(QString(), cmdTestConn);
    m_pages->addTab(settings, QStringLiteral("General &Settings"));

    auto* advanced = named(new QWidget, "tabAdvSettings");
    auto* grid = new QGridLayout(advanced);
    chkUseAdv = named(new QCheckBox(QStringLiteral("Use Advanced Connections")), "chkUseAdv");
    chkShowAllDBs = named(new QCheckBox(QStringLiteral("Always Show All Databases")), "chkShowAllDBs");
    clbDB = named(new QListWidget, "clbDB");
    mysqlaccess::showOnOneLine(clbDB);
    clbDB->setToolTip(QStringLiteral("Double-click to toggle auto open\r\nCheck to show database"));
    cmdAddDB = named(new QPushButton(QStringLiteral("Add DB to List")), "cmdAddDB");
    cmdRemoveDB = named(new QPushButton(QStringLiteral("Remove DB from List")), "cmdRemoveDB");
    cmdSelectAll = named(new QPushButton(QStringLiteral("Select All")), "cmdSelectAll");
    cmdDeselectAll = named(new QPushButton(QStringLiteral("Deselect All")), "cmdDeselectAll");
    edtAdvUserName = named(new QLineEdit, "edtAdvUserName");
    edtAdvPassword = named(new QLineEdit, "edtAdvPassword");
    edtAdvPassword->setEchoMode(QLineEdit::Password);
    auto* serverInfo = new QFormLayout;
    lblServer = named(new QLabel(QStringLiteral("Server")), "lblServer");
    lblServerVersion = named(new QLabel(QStringLiteral("Server Version")), "lblServerVersion");
    lblClientVersion = named(new QLabel(QStringLiteral("Client Version")), "lblClientVersion");
    lblProtocol = named(new QLabel(QStringLiteral("Protocol")), "lblProtocol");
    lblInfo = named(new QLabel(QStringLiteral("Info")), "lblInfo");
    serverInfo->addRow(QStringLiteral("Server:"), lblServer);
    serverInfo->addRow(QStringLiteral("Server Version:"), lblServerVersion);
    serverInfo->addRow(QStringLiteral("Client Version:"), lblClientVersion);
    serverInfo->addRow(QStringLiteral("Protocol:"), lblProtocol);
    serverInfo->addRow(QStringLiteral("Info:"), lblInfo);
    auto* login = new QFormLayout;
    login->addRow(new QLabel(QStringLiteral("Use different user/password \r\nfor selected database")));
    login->addRow(QStringLiteral("User name:"), edtAdvUserName);
    login->addRow(QStringLiteral("Password:"), edtAdvPassword);
    grid->addWidget(chkUseAdv, 0, 0);
    grid->addWidget(chkShowAllDBs, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Databases")), 2, 0);
    // In the grid, the list spans rows 3 to 8 of column 0 beside the buttons and login block in
    // column 1. The server details sit below it in row 9, across both columns.
    grid->addWidget(clbDB, 3, 0, 6, 1);
    grid->addWidget(cmdAddDB, 3, 1);
    grid->addWidget(cmdRemoveDB, 4, 1);
    grid->addWidget(cmdSelectAll, 5, 1);
    grid->addWidget(cmdDeselectAll, 6, 1);
    grid->addLayout(login, 7, 1);
    grid->addLayout(serverInfo, 9, 0, 1, 2);
    m_pages->addTab(advanced, QStringLiteral("Advanced Settings"));

    auto* cmdOK = named(new QPushButton(QStringLiteral("&OK")), "cmdOK");
    auto* cmdCancel = named(new QPushButton(QStringLiteral("&Cancel")), "cmdCancel");
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &TfrmConnProps::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdTestConn, &QPushButton::clicked, this, &TfrmConnProps::cmdTestConnClick);
    // Browsing starts at the current path, or at the program folder while none is set. An empty
    // result leaves the path unchanged.
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString start = edtQuerySavePath->text().isEmpty() ? m_programFolder : edtQuerySavePath->text();
        const QString folder = m_ui.folderName(QStringLiteral("Query Save Path"), start);
        if (!folder.isEmpty())
            edtQuerySavePath->setText(QDir::toNativeSeparators(folder));
    });
    connect(chkAskPwd, &QCheckBox::toggled, this, &TfrmConnProps::chkAskPwdClick);
    connect(chkUseAdv, &QCheckBox::toggled, this, &TfrmConnProps::chkUseAdvClick);
    connect(chkShowAllDBs, &QCheckBox::toggled, this, &TfrmConnProps::chkShowAllDBsClick);
    // Moving the current item reloads the advanced login edits for that database.
    connect(clbDB, &QListWidget::currentItemChanged, this, &TfrmConnProps::clbDBClick);
    connect(clbDB, &QListWidget::itemDoubleClicked, this, &TfrmConnProps::clbDBDblClick);
    // itemChanged fires for any item data change, not only check toggles. Each code path that
    // changes icons, roles or flags blocks the list's signals first.
    connect(clbDB, &QListWidget::itemChanged, this, &TfrmConnProps::clbDBCheckStateChanged);
    // m_updatingEdits is true while clbDBClick fills these edits, so loading a database's stored
    // login does not write it straight back. With no current item, the typed text is not stored.
    connect(edtAdvUserName, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_updatingEdits && clbDB->currentItem())
            m_work.SetUserName(clbDB->currentItem()->text(), text);
    });
    connect(edtAdvPassword, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_updatingEdits && clbDB->currentItem())
            m_work.SetPassword(clbDB->currentItem()->text(), text);
    });
    connect(cmdAddDB, &QPushButton::clicked, this, &TfrmConnProps::cmdAddDBClick);
    connect(cmdRemoveDB, &QPushButton::clicked, this, &TfrmConnProps::cmdRemoveDBClick);
    // These set check states without blocking signals, so each item's change passes through
    // clbDBCheckStateChanged into m_work.
    connect(cmdSelectAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(cmdDeselectAll, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(m_pages, &QTabWidget::currentChanged, this, &TfrmConnProps::pageChanged);
}

TfrmConnProps::~TfrmConnProps() = default;

// Reads the first page's fields and the two advanced flags. The per-database list is not part of
// ConnFields; cmdOKClick applies it separately from m_work.
ConnFields TfrmConnProps::fields() const
{
    ConnFields f;
    f.connectionName = edtConnName->text();
    f.querySavePath = edtQuerySavePath->text();
    f.host = edtHostName->text();
    f.port = edtPort->text();
    f.userName = edtUserName->text();
    f.password = edtPassword->text();
    f.compression = chkCompress->isChecked();
    f.autoConnect = chkAutoConnect->isChecked();
    f.useAdvSettings = chkUseAdv->isChecked();
    f.showAllDBs = chkShowAllDBs->isChecked();
    f.askPassword = chkAskPwd->isChecked();
    return f;
}

// Does nothing while Connection is null.
void TfrmConnProps::LoadFromConnection()
{
    if (!Connection)
        return;
    const ConnFields f = ConnFieldsOf(*Connection);
    edtConnName->setText(f.connectionName);
    edtQuerySavePath->setText(f.querySavePath);
    edtHostName->setText(f.host);
    edtUserName->setText(f.userName);
    edtPassword->setText(f.password);
    edtPort->setText(f.port);
    chkAskPwd->setChecked(f.askPassword);
    chkAutoConnect->setChecked(f.autoConnect);
    chkCompress->setChecked(f.compression);
    chkUseAdv->setChecked(f.useAdvSettings);
    chkShowAllDBs->setChecked(f.showAllDBs);
    // The handlers run only on a change; the states they set must hold either way.
    chkAskPwdClick();
    // The advanced login edits follow the stored flag directly, without chkUseAdvClick, which
    // would also force show-all on.
    edtAdvUserName->setEnabled(f.useAdvSettings);
    edtAdvPassword->setEnabled(f.useAdvSettings);
    chkShowAllDBsClick();
    // The stored per-database list is loaded into m_work only when advanced settings are on.
    // Otherwise show-all is forced on and locked, the same state chkUseAdvClick gives when the box
    // is unchecked.
    if (f.useAdvSettings) {
        m_work.Load(*Connection);
    } else {
        chkShowAllDBs->setChecked(true);
        chkShowAllDBs->setEnabled(false);
    }
}

// Asking at connect time means no password is kept: checking clears and disables the field, and
// unchecking re-enables it empty.
void TfrmConnProps::chkAskPwdClick()
{
    if (chkAskPwd->isChecked())
        edtPassword->clear();
    edtPassword->setEnabled(!chkAskPwd->isChecked());
}

// Turning advanced settings off forces show-all on. Through its toggled signal, that hides the
// list's check boxes and disables the list buttons.
void TfrmConnProps::chkUseAdvClick()
{
    const bool on = chkUseAdv->isChecked();
    if (!on)
        chkShowAllDBs->setChecked(true);
    chkShowAllDBs->setEnabled(on);
    edtAdvUserName->setEnabled(on);
    edtAdvPassword->setEnabled(on);
}

// With show-all checked there is nothing to pick, so the four list buttons are disabled and the
// check boxes hidden. Unchecking brings back each item's stored state from kCheckedRole.
void TfrmConnProps::chkShowAllDBsClick()
{
    const bool pick = !chkShowAllDBs->isChecked();
    for (QPushButton* button : {cmdAddDB, cmdRemoveDB, cmdSelectAll, cmdDeselectAll})
        button->setEnabled(pick);
    showCheckBoxes(pick);
}

// Signals are blocked so adding or removing check boxes does not reach clbDBCheckStateChanged and
// overwrite m_work. Hiding clears CheckStateRole so no box is drawn, while kCheckedRole keeps the
// value for when the boxes return.
void TfrmConnProps::showCheckBoxes(bool show)
{
    const QSignalBlocker block(clbDB);
    for (int i = 0; i < clbDB->count(); ++i) {
        QListWidgetItem* item = clbDB->item(i);
        if (show) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(item->data(kCheckedRole).toBool() ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setData(Qt::CheckStateRole, QVariant());
        }
    }
}

// The role always takes the value. A visible check state is set only in pick mode, so a hidden
// item gains no box.
void TfrmConnProps::setItemChecked(QListWidgetItem* item, bool checked)
{
    item->setData(kCheckedRole, checked);
    if (!chkShowAllDBs->isChecked())
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The icon shows the auto-open state: the active picture when on, the inactive one when off.
void TfrmConnProps::setItemAutoOpen(QListWidgetItem* item, bool autoOpen)
{
    item->setData(kAutoOpenRole, autoOpen);
    item->setIcon(picture(autoOpen ? kPicDatabaseActive : kPicDatabaseInactive));
}

// Appended with signals blocked so setting up the item does not write into m_work. The item is
// checkable only while show-all is off.
QListWidgetItem* TfrmConnProps::addItem(const QString& caption, bool checked, bool autoOpen)
{
    auto* item = new QListWidgetItem(caption);
    const QSignalBlocker block(clbDB);
    clbDB->addItem(item);
    if (!chkShowAllDBs->isChecked())
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    setItemChecked(item, checked);
    setItemAutoOpen(item, autoOpen);
    return item;
}

// Closes any earlier session, applies the typed fields, then opens and closes again. Any exception
// on the way is shown in the error box instead of the success message.
void TfrmConnProps::cmdTestConnClick()
{
    try {
        m_srv.Close();
        m_srv.SetCompression(chkCompress->isChecked());
        m_srv.SetHost(edtHostName->text());
        m_srv.SetUserName(edtUserName->text());
        m_srv.SetPort(PortFromText(edtPort->text()));
        m_srv.SetPassword(edtPassword->text());
        m_srv.Open();
        m_ui.messageBox(QStringLiteral("Connection Properties"), QStringLiteral("Connection Successful"),
                        platform::MsgIcon::Information);
        m_srv.Close();
    } catch (const std::exception& e) {
        propertiesErrorBox(m_ui, e);
    }
}

// Returns false only when opening the connection fails, after showing the error; the list and
// labels are then left as they were.
bool TfrmConnProps::LoadDatabaseList()
{
    try {
        if (m_srv.Connected())
            m_srv.Close();
        m_srv.SetHost(edtHostName->text());
        m_srv.SetUserName(edtUserName->text());
        m_srv.SetPassword(edtPassword->text());
        m_srv.SetPort(PortFromText(edtPort->text()));
        m_srv.SetCompression(chkCompress->isChecked());
        m_srv.Open();
        lblServer->setText(m_srv.Host());
        lblServerVersion->setText(m_srv.ServerVersion());
        lblClientVersion->setText(m_srv.ClientVersion());
        lblProtocol->setText(m_srv.Protocol());
        lblInfo->setText(m_srv.Info());
    } catch (const std::exception& e) {
        propertiesErrorBox(m_ui, e);
        return false;
    }
    // Cleared first so names from an earlier call cannot remain in the list.
    m_databaseNames.clear();
    try {
        m_srv.GetDatabaseNames(m_databaseNames);
    } catch (const std::exception&) {
        // The names read so far are the list.
    }
    clbDB->clear();
    // ListItems gets the stored show-all flag, not the current box. A null Connection counts as
    // off.
    const bool storedShowAll = Connection && Connection->ShowAllDBs;
    for (const DbListItem& item : m_work.ListItems(m_databaseNames, storedShowAll))
        addItem(item.caption, item.checked, item.autoOpen);
    return true;
}

// currentChanged gives only the new index, so m_page remembers the page being left. Every move off
// the first page reloads the list. For example, moving from 0 to 1 with a bad host shows the error
// and returns to 0, and m_page stays 0 so the next try retries. The blocker keeps the return from
// re-entering this handler.
void TfrmConnProps::pageChanged(int index)
{
    if (m_page == 0 && index != 0 && !LoadDatabaseList()) {
        const QSignalBlocker block(m_pages);
        m_pages->setCurrentIndex(0);
        return;
    }
    m_page = index;
}

// Fills the advanced login edits from m_work's entry for the current item, or empties them when
// there is none. The flag stops the textChanged handlers from storing the text again.
void TfrmConnProps::clbDBClick()
{
    m_updatingEdits = true;
    QListWidgetItem* item = clbDB->currentItem();
    const auto* props = item ? m_work.Find(item->text()) : nullptr;
    edtAdvUserName->setText(props ? props->UserName : QString());
    edtAdvPassword->setText(props ? props->Password : QString());
    m_updatingEdits = false;
}

// m_work toggles the stored state and returns the new one, which the item then shows. The blocker
// keeps the role and icon change out of the check handler.
void TfrmConnProps::clbDBDblClick()
{
    QListWidgetItem* item = clbDB->currentItem();
    if (!item)
        return;
    const QSignalBlocker block(clbDB);
    setItemAutoOpen(item, m_work.ToggleAutoOpen(item->text(), item->data(kAutoOpenRole).toBool()));
}

// Ignores changes while show-all is on or the item is not checkable. Otherwise it mirrors the new
// check into the role and into m_work.
void TfrmConnProps::clbDBCheckStateChanged(QListWidgetItem* item)
{
    if (chkShowAllDBs->isChecked() || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    const bool checked = item->checkState() == Qt::Checked;
    item->setData(kCheckedRole, checked);
    m_work.SetShow(item->text(), checked);
}

void TfrmConnProps::SetAllChecked(bool checked)
{
    for (int i = 0; i < clbDB->count(); ++i)
        clbDB->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// A cancelled input box yields an empty name, and the name is cut to kDatabaseNameLength. The item
// is added only when m_work.Add accepts the name, which keeps the list and m_work in step; it
// starts shown and without auto open.
void TfrmConnProps::cmdAddDBClick()
{
    const auto answer = m_ui.inputBox(QStringLiteral("Add Database"), QStringLiteral("Database Name"), QString());
    const QString name = answer.value_or(QString()).left(kDatabaseNameLength);
    if (!m_work.Add(name))
        return;
    addItem(name, true, false);
}

// The item leaves the list in either case, but m_work changes only when it holds an entry for that
// name. clbDBClick then reloads the edits for the new current item.
void TfrmConnProps::cmdRemoveDBClick()
{
    QListWidgetItem* item = clbDB->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    const bool listed = m_work.Find(name) != nullptr;
    delete item;
    if (listed) {
        m_work.Remove(name);
        clbDBClick();
    }
}

// Needs Connection set. The per-database list is applied with the ShowAllDBs value just written
// from the form. m_accepted is set before accept() so done() keeps the result as Accepted.
void TfrmConnProps::cmdOKClick()
{
    ApplyConnFields(fields(), *Connection);
    if (Connection->UseAdvSettings)
        m_work.Apply(*Connection, Connection->ShowAllDBs);
    m_accepted = true;
    accept();
}

void TfrmConnProps::done(int result)
{
    // Any way out but OK (the close box too) is a cancel.
    QDialog::done(m_accepted ? QDialog::Accepted : QDialog::Rejected);
    (void)result;
}

} // namespace quarim
