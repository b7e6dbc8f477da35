#pragma once

#include "admin/shell/widgets/tmdichild.h"
#include "admin/tools/blobcontent.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace platform {
class UiService;
} // namespace platform

namespace mysqlaccess {
class TDataSet;
} // namespace mysqlaccess

namespace quarim {

class TableViewHost;
class TDBNavigator;

// The window of one BLOB or memo field of a data sheet's current record: the
// bytes as text or hex, as editable text or as a picture, with files, external
// tools and the clipboard.
class TfrmBlob : public QWidget, public TMdiChild {
    Q_OBJECT
public:
    enum Page { pgGeneral, pgText, pgImage };

    // ui: where the file dialogs and the window's refusals go.
    TfrmBlob(platform::UiService& ui, std::shared_ptr<TableViewHost> host, QWidget* parent = nullptr);
    ~TfrmBlob() override;

    QString FieldName;
    mysqlaccess::TDataSet* DataSet = nullptr;

    TDBNavigator* dbNav() const { return m_dbNav; }
    BlobContent& Blob() { return m_blob; }
    const QByteArray& Content() const { return m_blob.Content; }

    void LoadFromField();
    // Closes the window with its frame among the main window's children; it is freed.
    void CloseWindow();
    void ShowContent();
    void TakeEdits();
    void WriteToField();
    void LoadFile(const QString& fileName);
    // The Open With menu's choice: the tool of that title, nothing when none has it.
    void popExToolsHandler(const QString& title);
    // Rebuilt each time it opens: the tools setup command, then one item per tool.
    QMenu* ExToolsMenu() const { return m_popExTools; }

    QTabWidget* Pages() const { return m_pages; }
    QPlainTextEdit* Viewer() const { return m_viewer; }
    QPlainTextEdit* Memo() const { return m_memo; }
    QLabel* SizeText() const { return m_sizeText; }
    QLabel* TypeText() const { return m_typeText; }
    QComboBox* ZoomBox() const { return m_zoom; }
    const QImage& Picture() const { return m_image; }
    QAction* Action(const QString& name) const;
    void SetHexMode(bool hex);

    TChildKind ChildKind() const override { return TChildKind::Blob; }
    bool RunAction(const QString& name) override;
    std::vector<std::pair<int, QMenu*>> MergedMenus() const override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addAction(const char* name, const QString& text, const QString& hint, const QString& key, std::function<void()> run);
    void buildActions();
    void buildMenus();
    QWidget* buildImagePage();
    void UpdateStatus();
    void updateEditActions();
    void showPicture();
    void applyZoom();
    void setImageTool(QToolButton* pressed);
    void fillExTools();
    void saveToFile();
    void loadFromFile();
    void updateFromFile();
    void editCut();
    void editCopy();
    void editPaste();
    void clearPicture();

    platform::UiService& m_ui;
    std::shared_ptr<TableViewHost> m_host;
    BlobContent m_blob;
    QTabWidget* m_pages = nullptr;
    QPlainTextEdit* m_viewer = nullptr;
    QRadioButton* m_normal = nullptr;
    QRadioButton* m_hex = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QScrollArea* m_imageArea = nullptr;
    QLabel* m_imageView = nullptr;
    QToolButton* m_cmdImgHand = nullptr;
    QToolButton* m_cmdImgZoom = nullptr;
    QComboBox* m_zoom = nullptr;
    TDBNavigator* m_dbNav = nullptr;
    QLabel* m_sizeText = nullptr;
    QLabel* m_typeText = nullptr;
    QMenu* m_popEdit = nullptr;
    QMenu* m_popExTools = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QImage m_image;
    QByteArray m_imageFormat;
    QString m_imageDescription;
    bool m_imageModified = false;
    bool m_textCrlf = false;
    double m_scale = 1.0;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

} // namespace quarim
