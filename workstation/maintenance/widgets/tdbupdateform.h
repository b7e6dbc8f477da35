#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QListWidget;

namespace workstation {

class DbConnection;
class DbQuery;
struct FormServices;

// "Файлы обновления БД": the update files found in the current folder.
class TDBUpdateForm : public QDialog {
    Q_OBJECT
public:
    TDBUpdateForm(FormServices& forms, DbConnection& pay, const QStringList& names, const QString& folder,
                  const QString& mainDatabase, QWidget* parent = nullptr);
    ~TDBUpdateForm() override;

    // "Выполнить": runs the files, shows the failures, closes.
    void ExecuteClick();

private:
    FormServices& m_forms;
    std::unique_ptr<DbQuery> m_query;
    QStringList m_names;
    QString m_folder;
    QString m_mainDatabase;
};

// The update command: 1 when the folder holds no update file, 0 when the window
// was opened (or the connection was down).
int UpdateDatabaseFiles(FormServices& forms, DbConnection& pay, const QString& mainDatabase, const QString& folder,
                        QWidget* parent);

} // namespace workstation
