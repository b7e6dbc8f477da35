#pragma once

#include "admin/tools/importlib.h"

#include <QDialog>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace quarim {

inline const QString kNoImportLibrariesHint
    = QStringLiteral("If your list of available import libraries are empty please check the Veltro web site for "
                     "avalable import libraries");

// Picks an import plug-in and starts it; stays open for further imports.
class TfrmImport : public QDialog {
public:
    // folder: where the plug-ins lie (the program's folder by default).
    explicit TfrmImport(QWidget* parent = nullptr, QString folder = TImportLib::ProgramFolder());
    ~TfrmImport() override;

    void SetServer(mysqlaccess::TMySQLServer* server);

    QListWidget* lstImpLibs() const { return m_list; }
    QLabel* lblImpLibDesc() const { return m_description; }
    QPushButton* cmdOK() const { return m_ok; }
    TImportLib* ImportLib() const { return m_lib.get(); }

private:
    // Handlers, reached through the list and OK.
    void lstImpLibsClick();
    void cmdOKClick();

    QString m_folder;
    std::unique_ptr<TImportLib> m_lib;
    QListWidget* m_list = nullptr;
    QLabel* m_description = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace quarim
