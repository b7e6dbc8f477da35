/*
 * Declares the options dialog, which shows a settings draft across tabbed pages and returns an
 * edited copy. A caller passes the draft and the stored port entries to Load, runs the dialog, and
 * reads the result back with Collect once it is accepted. Port discovery waits until the dialog is
 * shown, through showEvent and FormShow, and its result stays available through ports(). Each page
 * builder fills the control pointers below, updateEnabling switches controls on and off to match
 * one another, and browse opens file dialogs through the UI service.
 */
#pragma once

#include "link/shell/options/optionsapply.h"
#include "link/shell/options/portdiscovery.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace platform {
class UiService;
}

namespace vorlink {

class SoundPlayer;

// The options dialog. It shows a draft of the settings and gives it back; the
// apply and the enabling rules are OptionsDraft's logic.
class TForm_Options : public QDialog {
public:
    // ui shows the browse dialogs.
    TForm_Options(platform::UiService& ui, SoundPlayer& sound, std::function<QStringList()> dialUpEntries, DeviceRoots roots = {},
                  QWidget* parent = nullptr);

    // The settings into the controls; port discovery happens when shown.
    void Load(const OptionsDraft& draft, const QMap<QString, QString>& portEntries);
    // Builds a new draft from the controls as they stand; meant to be read after the dialog has
    // been accepted.
    OptionsDraft Collect() const;
    // The ports found by the latest discovery; the reference stays valid only as long as the
    // dialog does.
    const FtdiPortList& ports() const { return m_ports; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Port discovery and the lists of ports, each time the dialog is shown.
    void FormShow();
    // One sound row's controls: the kind of sound and the file it plays.
    struct SoundGroup {
        QComboBox* type = nullptr;
        QLineEdit* file = nullptr;
    };
    // Each of these builds one tab page and fills the control pointers that belong to it.
    QWidget* connectionPage();
    QWidget* vpnPage();
    QWidget* exchangePage();
    QWidget* foldersPage();
    QWidget* printPage();
    QWidget* otherPage();
    QWidget* shiftPage();
    QWidget* soundsPage();
    void updateEnabling();
    // The pairs of the browse dialog's filter "All|*.*|Font|*.fnt|Wav|*.wav".
    enum BrowseFilter { kBrowseFontFilter = 2, kBrowseWavFilter = 3 };
    // filterIndex is one of the BrowseFilter values, which select a pair of the filter string.
    QString browse(const QString& start, int filterIndex, const QString& defaultExt);

    // Held by reference, so the service and the sound player must outlive the dialog.
    platform::UiService& m_ui;
    SoundPlayer& m_sound;
    // Called whenever the dial-up entry names are needed, rather than read once at construction.
    std::function<QStringList()> m_dialUpEntries;
    DeviceRoots m_roots;
    FtdiPortList m_ports;
    // The port entries passed to Load, kept for the port lists built when the dialog is shown.
    QMap<QString, QString> m_storedPorts;
    // The draft passed to Load.
    OptionsDraft m_draft;
    bool m_shownOnce = false;

    QTabWidget* m_pages = nullptr;
    QWidget* m_vpnPage = nullptr;
    QPushButton* m_save = nullptr;
    QRadioButton *m_tcp = nullptr, *m_com = nullptr;
    QLineEdit *m_host = nullptr, *m_port = nullptr, *m_host2 = nullptr, *m_port2 = nullptr;
    QCheckBox* m_vpnUse = nullptr;
    QComboBox *m_linePort = nullptr, *m_baud = nullptr;
    QCheckBox *m_perforator = nullptr, *m_perfNoBlock = nullptr;
    QComboBox *m_perfPort = nullptr, *m_perfBaud = nullptr;
    QComboBox* m_vpnName = nullptr;
    QLineEdit *m_vpnLogin = nullptr, *m_vpnPassword = nullptr;
    QRadioButton *m_vpnAllTime = nullptr, *m_vpnTimeTable = nullptr;
    QPlainTextEdit* m_vpnTimeTableText = nullptr;
    QSpinBox* m_vpnDelay = nullptr;
    QCheckBox* m_vpnNoDisturb = nullptr;
    QCheckBox *m_tlgNotes = nullptr, *m_correctTime = nullptr, *m_idleKg0 = nullptr, *m_reSend = nullptr,
              *m_servicePlace = nullptr;
    QSpinBox *m_tlgTimeOut = nullptr, *m_zzTimeOut = nullptr;
    QComboBox *m_ccm = nullptr, *m_tz = nullptr, *m_idleTimeOut = nullptr;
    QLineEdit *m_reSendHeader = nullptr, *m_textAA = nullptr;
    QLineEdit *m_inp = nullptr, *m_out = nullptr, *m_prt = nullptr;
    QSpinBox *m_inpDays = nullptr, *m_outDays = nullptr, *m_prtDays = nullptr, *m_scanTimeout = nullptr;
    QCheckBox *m_appendMode = nullptr, *m_saveRegisters = nullptr, *m_ansi = nullptr, *m_yymmdd = nullptr, *m_markFiles = nullptr,
              *m_correctInput = nullptr;
    QCheckBox *m_autoPrintTlg = nullptr, *m_printRegisters = nullptr, *m_wordWrap = nullptr, *m_autoPrintMsg = nullptr;
    QSpinBox* m_skipLines = nullptr;
    QRadioButton *m_prnMatrix = nullptr, *m_prnWindows = nullptr, *m_asRaw = nullptr, *m_useFont = nullptr;
    QComboBox *m_prn = nullptr, *m_printers = nullptr;
    QCheckBox* m_loadFont = nullptr;
    QLineEdit* m_fontFile = nullptr;
    QPushButton *m_fontFileBrowse = nullptr, *m_prnFont = nullptr, *m_screenFont = nullptr;
    QCheckBox *m_autoRun = nullptr, *m_trayMode = nullptr, *m_noHide = nullptr, *m_startAutomate = nullptr,
              *m_askOnClose = nullptr, *m_minimizeOnClose = nullptr, *m_protocolWidth = nullptr, *m_restorePosition = nullptr,
              *m_autoReplace = nullptr;
    QLineEdit *m_accessCode = nullptr, *m_categories = nullptr, *m_editorIndex = nullptr;
    QCheckBox *m_useOperators = nullptr, *m_rAutoConfirm = nullptr, *m_rAutoConfirmClose = nullptr;
    QPlainTextEdit* m_operators = nullptr;
    QSpinBox* m_rAutoConfirmSeconds = nullptr;
    // One group per sound row, four in all.
    SoundGroup m_soundGroups[4];
    QLineEdit* m_soundCategories = nullptr;
};

} // namespace vorlink
