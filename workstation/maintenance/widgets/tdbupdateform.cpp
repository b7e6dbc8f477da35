/*
 * Runs database update files found in a folder. UpdateDatabaseFiles looks up the file names and
 * returns 1 when there are none. It returns 0 without a window when the payments connection is
 * down; otherwise it opens TDBUpdateForm listing the names and returns 0. "Выполнить" runs every
 * listed file through one query, shows the collected errors in one message, and closes the window
 * as accepted whether or not anything failed.
 */
#include "workstation/maintenance/widgets/tdbupdateform.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/forms/widgets/tmsgform.h"
#include "workstation/maintenance/databasemaintenance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

TDBUpdateForm::TDBUpdateForm(FormServices& forms, DbConnection& pay, const QStringList& names, const QString& folder,
                             const QString& mainDatabase, QWidget* parent)
    : QDialog(parent)
    , m_forms(forms)
    , m_query(std::make_unique<DbQuery>(&pay))
    , m_names(names)
    , m_folder(folder)
    , m_mainDatabase(mainDatabase)
{
    setWindowTitle(QStringLiteral("Файлы обновления БД"));
    auto* layout = new QVBoxLayout(this);
    auto* dir = new QLabel(QDir::toNativeSeparators(folder), this);
    dir->setObjectName(QStringLiteral("P_Dir"));
    layout->addWidget(dir);
    auto* list = new QListWidget(this);
    list->addItems(names);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("Выполнить"), this);
    auto* cancel = new QPushButton(QStringLiteral("Отменить"), this);
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, [this] { ExecuteClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TDBUpdateForm::~TDBUpdateForm() = default;

void TDBUpdateForm::ExecuteClick()
{
    // An empty string means every file ran without error.
    const QString errors = RunUpdateFiles(*m_query, m_folder, m_names, m_mainDatabase);
    if (!errors.isEmpty())
        ShowMsg(m_forms, errors, QCoreApplication::applicationName(), QString(), true); // the form itself runs only with dialogs
    // Accepted even after errors, since the errors were already shown.
    accept();
}

int UpdateDatabaseFiles(FormServices& forms, DbConnection& pay, const QString& mainDatabase, const QString& folder,
                        QWidget* parent)
{
    const QStringList names = FindUpdateFiles(folder);
    if (names.isEmpty())
        return 1;
    // A down connection returns the same 0 as an opened window, so callers cannot tell the two
    // apart.
    if (!pay.connected())
        return 0;
    TDBUpdateForm form(forms, pay, names, folder, mainDatabase, parent);
    form.exec();
    return 0;
}

} // namespace workstation
