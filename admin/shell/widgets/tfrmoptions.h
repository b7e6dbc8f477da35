#pragma once

#include "admin/shell/optionswork.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

class SqlHighlighter;
class TSchemeEditor;

// The "Options" dialog: a thin window over OptionsWork. The sample editor shows
// the editor options the moment a box changes; OK applies everything and writes
// the colour scheme file; Cancel applies nothing (code template edits excepted,
// they act on the program's list at once).
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    TfrmOptions(platform::UiService& ui, TAdminSettings& settings, QWidget* parent = nullptr);
    ~TfrmOptions() override;

    OptionsWork& Work() { return m_work; }
    TSchemeEditor* SchemeEditor() const { return m_schemeEditor; }

    void cmdOKClick();
    void cmdCancelClick();
    void lstCodeTemplatesClick();
    void cmdAddClick();
    void cmdDeleteClick();
    void ShowFormatSamples();

    // FormClose: the placement and both page indices are saved however it closes.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* sqlEditPage();
    QWidget* colorCodingPage();
    QWidget* editorOptionsPage();
    QWidget* codeTemplatesPage();
    QWidget* dumpDefaultsPage();
    QWidget* viewPage();
    QComboBox* formatCombo(const char* name, FormatCombo& combo, const char* labelName, QLabel*& sample);
    QLineEdit* dumpEdit(const char* name, QString TMySQLDumpOptions::*field);
    void showDumpDefaults();
    void showSampleOptions();
    void showTemplate(const TemplateView& view);
    TemplateEdits templateEdits() const;
    void restorePlacement();

    platform::UiService& m_ui;
    TAdminSettings& m_settings;
    OptionsWork m_work;
    bool m_showing = false;

    QTabWidget* PageControl = nullptr;
    QTabWidget* pgcSQLEdit = nullptr;
    QPlainTextEdit* mmoSQL = nullptr;
    SqlHighlighter* spSQL = nullptr;
    QWidget* pnlSyntaxEd = nullptr;
    TSchemeEditor* m_schemeEditor = nullptr;
    QLineEdit* txtBlockIndent = nullptr;
    QLineEdit* txtTabStops = nullptr;
    QListWidget* lstCodeTemplates = nullptr;
    QLineEdit* txtTemplateName = nullptr;
    QLineEdit* txtTemplateDescription = nullptr;
    QPlainTextEdit* mmoTemplateCode = nullptr;
    QLineEdit* edtDateSeparator = nullptr;
    QLineEdit* edtTimeSeparator = nullptr;
    QComboBox* cmbFormatDate = nullptr;
    QComboBox* cmbFormatTime = nullptr;
    QComboBox* cmbFormatInteger = nullptr;
    QComboBox* cmbFormatFloat = nullptr;
    QLabel* lblFormatDateSample = nullptr;
    QLabel* lblFormatTimeSample = nullptr;
    QLabel* lblFormatIntegerSample = nullptr;
    QLabel* lblFormatFloatSample = nullptr;
    QCheckBox* chkConnTargetCompression = nullptr;
    std::map<QCheckBox*, const EditorOptionBox*> m_editorBoxes;
    std::map<QCheckBox*, mysqlaccess::TMySQLDumpTrgOption> m_dumpBoxes;
    std::map<QLineEdit*, QString TMySQLDumpOptions::*> m_dumpEdits;
};

} // namespace quarim
