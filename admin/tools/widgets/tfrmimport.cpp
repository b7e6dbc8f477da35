/*
 * Lists the import plug-ins found in one folder, shows the description of the one clicked and runs
 * the chosen one when OK is pressed. The folder is fixed when the dialog is built, but the list
 * fills only once SetServer creates the TImportLib for a server. Until then both handlers do
 * nothing because m_lib is null. Close rejects the dialog, while OK leaves it open, so several
 * imports can run in one session.
 */
#include "admin/tools/widgets/tfrmimport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarim {

TfrmImport::TfrmImport(QWidget* parent, QString folder)
    : QDialog(parent)
    , m_folder(std::move(folder))
{
    setWindowTitle(QStringLiteral("Import"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstImpLibs"));
    m_description = new QLabel(kNoImportLibrariesHint, this);
    m_description->setObjectName(QStringLiteral("lblImpLibDesc"));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Four text lines of height leave room for a wrapped description without the layout jumping as
    // the text changes.
    m_description->setMinimumHeight(m_description->fontMetrics().height() * 4);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Available Import Libraries"), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(new QLabel(QStringLiteral("Description"), this));
    layout->addWidget(m_description);
    layout->addLayout(buttons);
    // Its size is fixed: a window manager draws no resize handle under the buttons
    // of a window that cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(360, 320)));

    connect(m_list, &QListWidget::itemClicked, this, &TfrmImport::lstImpLibsClick);
    connect(m_ok, &QPushButton::clicked, this, &TfrmImport::cmdOKClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmImport::~TfrmImport() = default;

void TfrmImport::SetServer(mysqlaccess::TMySQLServer* server)
{
    // The plug-in receives this dialog as its parent window.
    m_lib = std::make_unique<TImportLib>(server, static_cast<void*>(static_cast<QWidget*>(this)), m_folder);
    // A second call replaces the library object, and the list is cleared before it is refilled, so
    // names never pile up twice.
    QStringList names;
    m_lib->GetNames(names);
    m_list->clear();
    m_list->addItems(names);
}

void TfrmImport::lstImpLibsClick()
{
    m_description->clear();
    const int row = m_list->currentRow();
    // The row must also fall inside the library's Items; the description is then looked up by the
    // item's text, not by its row.
    if (m_lib && row >= 0 && row < static_cast<int>(m_lib->Items.size()))
        m_description->setText(m_lib->GetDescription(m_list->item(row)->text()));
}

void TfrmImport::cmdOKClick()
{
    // With no selection currentItem is null and OK does nothing.
    QListWidgetItem* item = m_list->currentItem();
    if (m_lib && item)
        m_lib->RunImport(item->text());
}

} // namespace quarim
