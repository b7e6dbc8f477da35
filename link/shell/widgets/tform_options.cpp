/*
 * Builds the options dialog as eight tabbed pages of widgets, fills them from an OptionsDraft and
 * reads them back into a copy of it. Load sets every widget from the draft and keeps the draft and
 * the stored port entries; each show then refills the line, perforator, printer-port and dial-up
 * lists from what is found and reselects the stored names. Toggles and edits on the widgets listed
 * in the constructor call updateEnabling, which hands the widget states to optionsEnabling and
 * applies what it returns. Collect starts from the kept draft, so values changed by the font
 * buttons and port lists, and fields with no widget, pass through.
 */
#include "link/shell/widgets/tform_options.h"

#include "link/core/ports/soundplayer.h"
#include "platform/uiservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vorlink {
namespace {

// Tags put into a port's list entry to show its adapter kind, followed by the serial number.
const QString kLineAdapterTag = QStringLiteral("FT232-L");
const QString kPerforatorAdapterTag = QStringLiteral("FT232-P");
// Hours each way from zero in the time-zone list: items run -12..+12, so a stored offset o sits at
// index o + 12, e.g. -3 at index 9.
constexpr int kTzOffset = 12;
// What the access code field shows while a lock is set (never the lock itself).
const QString kLockStandIn(8, u'*');
// Every count of seconds reads "10 сек", the unit set off by a blank.
const QString kSecondsSuffix = QStringLiteral(" сек");

// Sets the object name and hands back the same pointer with its own type, so a widget can be made,
// named and stored in one expression.
template<typename T>
T* withName(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A named spin box limited to low..high; QSpinBox clamps values set outside that range.
QSpinBox* spin(const char* name, int low, int high)
{
    auto* box = withName(new QSpinBox, name);
    box->setRange(low, high);
    return box;
}

// The font buttons show only the family name; size and weight are not part of the caption.
QString fontCaption(const FontSetting& font)
{
    return font.name;
}

// Keeps family, point size and weight; other QFont attributes are not carried into the setting.
FontSetting toSetting(const QFont& font)
{
    return {font.family(), font.pointSize(), font.bold()};
}

// Rebuilds a QFont from the stored family, size and weight to seed QFontDialog.
QFont toFont(const FontSetting& setting)
{
    QFont font(setting.name, setting.size);
    font.setBold(setting.bold);
    return font;
}

} // namespace

// The pages are built first because they create the widgets that the connections further down
// refer to.
TForm_Options::TForm_Options(platform::UiService& ui, SoundPlayer& sound, std::function<QStringList()> dialUpEntries,
                             DeviceRoots roots, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_sound(sound)
    , m_dialUpEntries(std::move(dialUpEntries))
    , m_roots(std::move(roots))
{
    setWindowTitle(QStringLiteral("Vumo/COM [Options]"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget;
    m_pages->addTab(connectionPage(), QStringLiteral("Подключение"));
    // The VPN page is kept so updateEnabling can hide or show its tab by index.
    m_vpnPage = vpnPage();
    m_pages->addTab(m_vpnPage, QStringLiteral("VPN"));
    m_pages->addTab(exchangePage(), QStringLiteral("Прием/Передача"));
    m_pages->addTab(foldersPage(), QStringLiteral("Каталоги"));
    m_pages->addTab(printPage(), QStringLiteral("Печать"));
    m_pages->addTab(otherPage(), QStringLiteral("Разное"));
    m_pages->addTab(shiftPage(), QStringLiteral("Смена"));
    m_pages->addTab(soundsPage(), QStringLiteral("Звуки"));
    // Every page's name stays readable: the dialog grows to its tabs.
    m_pages->setUsesScrollButtons(false);
    layout->addWidget(m_pages);
    // With SetFixedSize the dialog takes the size its layout asks for and cannot be resized by the
    // operator.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* buttons = new QDialogButtonBox;
    // Save is the default button, so Enter in a field accepts the dialog while updateEnabling
    // leaves Save enabled.
    m_save = withName(buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole), "Button_Save");
    m_save->setDefault(true);
    withName(buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole), "Button_Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Each change connected below can alter which fields apply, so all enabling is recomputed at
    // once rather than per widget.
    const auto refresh = [this] { updateEnabling(); };
    for (QRadioButton* radio : {m_tcp, m_com, m_prnMatrix, m_prnWindows, m_vpnAllTime, m_vpnTimeTable})
        connect(radio, &QRadioButton::toggled, this, refresh);
    for (QCheckBox* box : {m_vpnUse, m_perforator, m_loadFont, m_useOperators, m_rAutoConfirm})
        connect(box, &QCheckBox::toggled, this, refresh);
    for (QLineEdit* edit : {m_host, m_inp, m_out, m_prt, m_vpnLogin})
        connect(edit, &QLineEdit::textChanged, this, refresh);
    // A group's sound type decides whether its file field is used.
    for (const SoundGroup& group : m_soundGroups)
        connect(group.type, &QComboBox::currentIndexChanged, this, refresh);
    // Keeps the draft's port name in step with the operator's choice; FormShow blocks these
    // signals while it refills the lists, so a refill cannot overwrite the stored name.
    connect(m_linePort, &QComboBox::currentIndexChanged, this,
            [this] { m_draft.linePortName = portNameOfItem(m_linePort->currentText()); });
    connect(m_perfPort, &QComboBox::currentIndexChanged, this,
            [this] { m_draft.perforatorPortName = portNameOfItem(m_perfPort->currentText()); });
}

// The TCP fields, the COM port and speed, and the perforator's port, speed and no-block box are
// enabled by updateEnabling according to the radio buttons and check boxes on this page.
QWidget* TForm_Options::connectionPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_tcp = withName(new QRadioButton(QStringLiteral("TCP/IP")), "RadioButton_TCPIP");
    m_com = withName(new QRadioButton(QStringLiteral("COM")), "RadioButton_COM");
    form->addRow(m_tcp);
    m_host = withName(new QLineEdit, "Edit_Host");
    m_port = withName(new QLineEdit, "Edit_Port");
    m_host2 = withName(new QLineEdit, "Edit_Host2");
    m_port2 = withName(new QLineEdit, "Edit_Port2");
    form->addRow(QStringLiteral("IP  адрес"), m_host);
    form->addRow(QStringLiteral("Порт"), m_port);
    form->addRow(QStringLiteral("Резервный"), m_host2);
    form->addRow(QStringLiteral("Порт"), m_port2);
    m_vpnUse = withName(new QCheckBox(QStringLiteral("Использовать VPN (Удаленный доступ/Remote access)")), "CheckBox_VPN_Use");
    form->addRow(m_vpnUse);
    form->addRow(m_com);
    m_linePort = withName(new QComboBox, "ComboBox_Port");
    m_baud = withName(new QComboBox, "ComboBox_Baud");
    // The speed is kept as the index into these three items, not as the text.
    m_baud->addItems({QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("200")});
    form->addRow(QStringLiteral("Порт"), m_linePort);
    form->addRow(QStringLiteral("Скорость"), m_baud);
    m_perforator = withName(new QCheckBox(QStringLiteral("Перфоратор")), "CheckBox_Perforator");
    form->addRow(m_perforator);
    m_perfPort = withName(new QComboBox, "ComboBox_PerfPort");
    m_perfBaud = withName(new QComboBox, "ComboBox_PerfBaud");
    // Perforator speed is likewise kept as the index into these three items.
    m_perfBaud->addItems({QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("MAX")});
    m_perfNoBlock = withName(new QCheckBox(QStringLiteral("Не занимать")), "CheckBox_PerfNoBlock");
    form->addRow(QStringLiteral("Порт"), m_perfPort);
    form->addRow(QStringLiteral("Скорость"), m_perfBaud);
    form->addRow(m_perfNoBlock);
    return page;
}

QWidget* TForm_Options::vpnPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_vpnName = withName(new QComboBox, "ComboBox_VPN_Name");
    // Editable so a connection name not among the dial-up entries can still be typed.
    m_vpnName->setEditable(true);
    form->addRow(m_vpnName);
    m_vpnLogin = withName(new QLineEdit, "Edit_VPN_Login");
    m_vpnPassword = withName(new QLineEdit, "Edit_VPN_Password");
    // The stored password is loaded into the field but shown masked.
    m_vpnPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Пользователь"), m_vpnLogin);
    form->addRow(QStringLiteral("Пароль"), m_vpnPassword);
    m_vpnAllTime = withName(new QRadioButton(QStringLiteral("Поддерживать соединение")), "RadioButton_VPN_AllTime");
    m_vpnTimeTable = withName(new QRadioButton(QStringLiteral("Соединение при необходимости и по расписанию:")),
                              "RadioButton_VPN_TimeTable");
    form->addRow(m_vpnAllTime);
    form->addRow(m_vpnTimeTable);
    m_vpnTimeTableText = withName(new QPlainTextEdit, "Memo_VPN_TimeTable");
    form->addRow(m_vpnTimeTableText);
    // 0..999 seconds of inactivity before the VPN is disconnected.
    m_vpnDelay = spin("UpDown_VPN_DisconnectDelay", 0, 999);
    m_vpnDelay->setSuffix(kSecondsSuffix);
    form->addRow(QStringLiteral("Разъединение при неактивности"), m_vpnDelay);
    m_vpnNoDisturb
        = withName(new QCheckBox(QStringLiteral("Не проявлять активности, если поднят другой VPN")), "CheckBox_VPN_NoDisturb");
    form->addRow(m_vpnNoDisturb);
    return page;
}

QWidget* TForm_Options::exchangePage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_tlgNotes = withName(new QCheckBox(QStringLiteral("Ждать расписку")), "CheckBox_TlgNotes");
    m_tlgTimeOut = spin("UpDown_TlgTimeOut", 10, 100);
    form->addRow(m_tlgNotes, m_tlgTimeOut);
    m_zzTimeOut = spin("UpDown_ZZTimeOut", 0, 60);
    m_zzTimeOut->setSuffix(kSecondsSuffix);
    form->addRow(QStringLiteral("После передачи тлг ЗЗ через"), m_zzTimeOut);
    m_ccm = withName(new QComboBox, "ComboBox_CCM");
    // Kept as the index into this list: 0, 1 or 2.
    m_ccm->addItems({QStringLiteral("ЦКС-X"), QStringLiteral("STIN"), QStringLiteral("ЦКС-Х2")});
    form->addRow(QStringLiteral("Тип ЦКС/Расписки"), m_ccm);
    m_correctTime = withName(new QCheckBox(QStringLiteral("Корректировать время с ЦКС")), "CheckBox_CorrectTime");
    form->addRow(m_correctTime);
    m_tz = withName(new QComboBox, "ComboBox_TZ");
    // 25 items from -12 to +12; positive hours get a plus sign and zero shows as "0".
    for (int hours = -kTzOffset; hours <= kTzOffset; ++hours)
        m_tz->addItem(hours > 0 ? QStringLiteral("+%1").arg(hours) : QString::number(hours));
    form->addRow(QStringLiteral("Смещение в часах"), m_tz);
    m_idleKg0 = withName(new QCheckBox(QStringLiteral("При простое отправлять КГ0 каждые")), "CheckBox_OnIdleSendKG0");
    m_idleTimeOut = withName(new QComboBox, "ComboBox_IdleSendKGTimeOut");
    // Twelve items 5, 10, ..., 60 minutes; the config keeps the position counted from 1, so a
    // stored 3 means "15".
    for (int minutes = 5; minutes <= 60; minutes += 5)
        m_idleTimeOut->addItem(QString::number(minutes));
    form->addRow(m_idleKg0, m_idleTimeOut);
    m_reSend = withName(new QCheckBox(QStringLiteral("Пересылать принятые телеграмы на индекс")), "CheckBox_ReSendEnable");
    m_reSendHeader = withName(new QLineEdit, "Edit_ReSendHeader");
    form->addRow(m_reSend, m_reSendHeader);
    m_servicePlace = withName(new QCheckBox(QStringLiteral("Служебное место")), "CheckBox_ServicePlace");
    form->addRow(m_servicePlace);
    m_textAA = withName(new QLineEdit, "Edit_AA");
    // The auto-answer text is cut at 20 characters.
    m_textAA->setMaxLength(20);
    form->addRow(QStringLiteral("Автоответ"), m_textAA);
    // Shown as the original dialog has it; it keeps no setting.
    form->addRow(withName(new QCheckBox(QStringLiteral("Показывать регистры")), "CheckBox_ShowRegister"));
    return page;
}

QWidget* TForm_Options::foldersPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // Each folder gets a path field and a 0..360 day retention box, written through the reference
    // parameters into the member pointers.
    const auto folderRow
        = [form](const QString& caption, QLineEdit*& edit, QSpinBox*& days, const char* editName, const char* daysName) {
              edit = withName(new QLineEdit, editName);
              days = spin(daysName, 0, 360);
              form->addRow(caption, edit);
              form->addRow(QStringLiteral("Хранить, дней"), days);
          };
    folderRow(QStringLiteral("Прием"), m_inp, m_inpDays, "Edit_InputPath", "UpDown_InputPath_Days");
    folderRow(QStringLiteral("Передача"), m_out, m_outDays, "Edit_OutputPath", "UpDown_OutputPath_Days");
    folderRow(QStringLiteral("Протокол"), m_prt, m_prtDays, "Edit_PrtPath", "UpDown_PrtPath_Days");
    // 10..100 seconds between scans of the outgoing folder.
    m_scanTimeout = spin("UpDown_ScanPathTimeout", 10, 100);
    m_scanTimeout->setSuffix(kSecondsSuffix);
    form->addRow(QStringLiteral("Проверять каталог \"Передача\" каждые "), m_scanTimeout);
    m_appendMode = withName(new QCheckBox(QStringLiteral("Дописывать текст в конец файла, если файл существует")),
                            "CheckBox_OutputAppendMode");
    m_saveRegisters
        = withName(new QCheckBox(QStringLiteral("Сохранять регистры в файле телеграммы")), "CheckBox_SaveRegisterInTlg");
    m_ansi = withName(new QCheckBox(QStringLiteral("Сохранять текст в кодировке 1251")), "CheckBox_SaveTlg_ANSI");
    m_yymmdd = withName(new QCheckBox(QStringLiteral("Хранить архивы в виде: YYMMDD")), "CheckBox_DayPath_YYMMDD");
    m_markFiles
        = withName(new QCheckBox(QStringLiteral("Возможность ставить отметки в списках файлов")), "CheckBox_MarkFilesInList");
    m_correctInput = withName(new QCheckBox(QStringLiteral("Редактировать входящие телеграммы")), "CheckBox_CorrectInputTlg");
    for (QCheckBox* box : {m_appendMode, m_saveRegisters, m_ansi, m_yymmdd, m_markFiles, m_correctInput})
        form->addRow(box);
    return page;
}

QWidget* TForm_Options::printPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_autoPrintTlg
        = withName(new QCheckBox(QStringLiteral("Печатать принятые телеграммы автоматически")), "CheckBox_AutoPrintTlg");
    m_printRegisters = withName(new QCheckBox(QStringLiteral("Печатать регистры")), "CheckBox_PrintRegisters");
    m_wordWrap = withName(new QCheckBox(QStringLiteral("Разрывать строку, если строка слишком длинная  для печати")),
                          "CheckBox_AutoWordWrap");
    m_autoPrintMsg = withName(new QCheckBox(QStringLiteral("Печатать сообщения ЦКС")), "CheckBox_AutoPrintMsg");
    for (QCheckBox* box : {m_autoPrintTlg, m_printRegisters, m_wordWrap, m_autoPrintMsg})
        form->addRow(box);
    m_skipLines = spin("UpDown_PrintSkipLines", 0, 20);
    form->addRow(QStringLiteral("Добавить пустые строки после тлг"), m_skipLines);
    m_prnMatrix = withName(new QRadioButton(QStringLiteral("Port (RAW Mode)")), "RadioButton_PRN_Matrix");
    m_prn = withName(new QComboBox, "ComboBox_PRN");
    // Editable so a port name not among those FindPrinterPorts lists can be typed.
    m_prn->setEditable(true);
    // RAW to a port or the Windows printer: Load checks one of the two from matrixRAW.
    form->addRow(m_prnMatrix, m_prn);
    m_loadFont = withName(new QCheckBox(QStringLiteral("Загрузить шрифт 8x8 из файла")), "CheckBox_PRNLoadFont");
    form->addRow(m_loadFont);
    m_fontFile = withName(new QLineEdit, "Edit_PRNFontFile");
    m_fontFileBrowse = withName(new QPushButton(QStringLiteral("Обзор")), "Button_FontFile");
    form->addRow(m_fontFile, m_fontFileBrowse);
    // An empty result leaves the font file field as it was.
    connect(m_fontFileBrowse, &QPushButton::clicked, this, [this] {
        const QString file = browse(m_fontFile->text(), kBrowseFontFilter, QStringLiteral("fnt"));
        if (!file.isEmpty())
            m_fontFile->setText(file);
    });
    m_prnWindows = withName(new QRadioButton(QStringLiteral("Windows")), "RadioButton_PRN_Windows");
    m_printers = withName(new QComboBox, "ComboBox_Printers");
    form->addRow(m_prnWindows, m_printers);
    // Their own group: they choose independently of the port and printer choice.
    auto* printerMode = new QWidget;
    auto* modeLayout = new QHBoxLayout(printerMode);
    // Load checks exactly one of RAW and font from windowsPrinterAsDOS.
    m_asRaw = withName(new QRadioButton(QStringLiteral("RAW")), "RadioButton_PrinterWindowsAsRaw");
    m_useFont = withName(new QRadioButton(QStringLiteral("Использовать шрифт:")), "TntRadioButton1");
    modeLayout->addWidget(m_asRaw);
    modeLayout->addWidget(m_useFont);
    m_prnFont = withName(new QPushButton(QStringLiteral("Выбрать")), "Button_PrnFont");
    modeLayout->addWidget(m_prnFont);
    form->addRow(printerMode);
    // The chosen font goes only into the draft, which Collect carries over; cancelling the font
    // dialog changes neither draft nor caption.
    connect(m_prnFont, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, toFont(m_draft.printerFont), this);
        if (ok) {
            m_draft.printerFont = toSetting(font);
            m_prnFont->setText(fontCaption(m_draft.printerFont));
        }
    });
    return page;
}

QWidget* TForm_Options::otherPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_autoRun = withName(new QCheckBox(QStringLiteral("Автозапуск при старте  Windows")), "CheckBox_AutoRun");
    m_trayMode = withName(new QCheckBox(QStringLiteral("Сворачивать при запуске")), "CheckBox_TrayMode");
    m_noHide = withName(new QCheckBox(QStringLiteral("Не убирать с панели задач")), "CheckBox_NoHideInTaskBar");
    m_startAutomate = withName(new QCheckBox(QStringLiteral("Запуск в автоматическом режиме ")), "CheckBox_StartAutomate");
    m_askOnClose = withName(new QCheckBox(QStringLiteral("Подтверждать выход из программы")), "CheckBox_AskOnClose");
    m_minimizeOnClose = withName(new QCheckBox(QStringLiteral("Сворачивать при  закрытии")), "CheckBox_MinimizeOnCloseWindow");
    m_protocolWidth = withName(new QCheckBox(QStringLiteral("Ограничивать ширину протокола")), "CheckBox_ProtocolWidth");
    m_restorePosition
        = withName(new QCheckBox(QStringLiteral("Восстанавливать положение окна")), "CheckBox_RestoreWindowPosition");
    for (QCheckBox* box :
         {m_autoRun, m_trayMode, m_noHide, m_startAutomate, m_askOnClose, m_minimizeOnClose, m_protocolWidth, m_restorePosition})
        form->addRow(box);
    m_accessCode = withName(new QLineEdit, "Edit_AccessCode");
    m_accessCode->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Код доступа к настройкам"), m_accessCode);
    m_categories = withName(new QLineEdit, "Edit_Editor_Category");
    form->addRow(QStringLiteral("Список категорий тлг"), m_categories);
    m_editorIndex = withName(new QLineEdit, "MaskEdit_Editor_Index");
    // Mask "999999" asks for six digits, with "_" shown in each empty place.
    m_editorIndex->setInputMask(QStringLiteral("999999;_"));
    form->addRow(QStringLiteral("Индекс по умолчанию"), m_editorIndex);
    m_screenFont = withName(new QPushButton(QStringLiteral("Выбрать")), "Button_Font");
    form->addRow(QStringLiteral("Шрифт"), m_screenFont);
    // As with the printer font, the choice lives only in the draft and the caption shows its
    // family.
    connect(m_screenFont, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, toFont(m_draft.screenFont), this);
        if (ok) {
            m_draft.screenFont = toSetting(font);
            m_screenFont->setText(fontCaption(m_draft.screenFont));
        }
    });
    m_autoReplace
        = withName(new QCheckBox(QStringLiteral("Автозамена спецсимволов при отправке")), "CheckBox_ParseOutTextForAutoReplace");
    form->addRow(m_autoReplace);
    return page;
}

QWidget* TForm_Options::shiftPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_useOperators = withName(new QCheckBox(QStringLiteral("Использовать список операторов")), "TntCheckBox_UseOperatorList");
    form->addRow(m_useOperators);
    m_operators = withName(new QPlainTextEdit, "TntMemo_OperatorList");
    form->addRow(m_operators);
    m_rAutoConfirm = withName(new QCheckBox(QStringLiteral("Автозаверка Р через ")), "CheckBox_RAutoConfirm");
    m_rAutoConfirmSeconds = spin("UpDown_RAutoConfirm", 0, 99);
    m_rAutoConfirmSeconds->setSuffix(kSecondsSuffix);
    form->addRow(m_rAutoConfirm, m_rAutoConfirmSeconds);
    m_rAutoConfirmClose
        = withName(new QCheckBox(QStringLiteral("Закрывать окно после автозаверки")), "CheckBox_RAutoConfirmClose");
    form->addRow(m_rAutoConfirmClose);
    return page;
}

QWidget* TForm_Options::soundsPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // Group g pairs with the config's sound fields in the order Raketa, K, O, NC that Load and
    // Collect use.
    const QString captions[4] = {QStringLiteral("Ракета"), QStringLiteral("Категорийная"), QStringLiteral("Остальные телеграммы"),
                                 QStringLiteral("Потеря связи")};
    const char* prefixes[4] = {"R", "K", "O", "NC"};
    for (int g = 0; g < 4; ++g) {
        SoundGroup& group = m_soundGroups[g];
        group.type = new QComboBox;
        group.type->setObjectName(QStringLiteral("TntComboBox_%1_SoundType").arg(QLatin1String(prefixes[g])));
        group.type->addItems({QStringLiteral("Без звука"), QStringLiteral("Динамик"), QStringLiteral("Проиграть файл")});
        // Group 2 gets no looping item, so its list holds indexes 0..2 while the other three hold
        // 0..3.
        if (g != 2)
            group.type->addItem(QStringLiteral("Проиграть файл (цикл)"));
        // Default file name until Load sets the stored one.
        group.file = new QLineEdit(QStringLiteral("alarm.mp3"));
        group.file->setObjectName(QStringLiteral("TntEdit_%1_SoundFile").arg(QLatin1String(prefixes[g])));
        auto* browseButton = new QPushButton(QStringLiteral("Обзор"));
        auto* play = new QPushButton(QStringLiteral(">"));
        play->setObjectName(QStringLiteral("Button_%1_SoundPlay").arg(QLatin1String(prefixes[g])));
        auto* row = new QHBoxLayout;
        row->addWidget(group.type);
        row->addWidget(group.file);
        row->addWidget(browseButton);
        row->addWidget(play);
        form->addRow(captions[g], row);
        // Captures a reference into the member array m_soundGroups, which lives as long as the
        // dialog. A chosen file is played once as a preview before it goes into the field.
        connect(browseButton, &QPushButton::clicked, this, [this, &group] {
            const QString file = browse(group.file->text(), kBrowseWavFilter, QStringLiteral("wav"));
            if (file.isEmpty())
                return;
            m_sound.PlayFile(file, false);
            group.file->setText(file);
        });
        // Index 1 beeps; 2 and 3 both play the file once, since the preview never loops; 0 does
        // nothing.
        connect(play, &QPushButton::clicked, this, [this, &group] {
            const int type = group.type->currentIndex();
            if (type == 1)
                m_sound.Beep();
            else if (type >= 2)
                m_sound.PlayFile(group.file->text(), false);
        });
        // The category list for the category sound sits right after that group's row.
        if (g == 1) {
            m_soundCategories = withName(new QLineEdit, "Edit_Category_Sound");
            form->addRow(QStringLiteral("Список категорий:"), m_soundCategories);
        }
    }
    // The group without a loop choice would get a narrower box than the others.
    int widest = 0;
    // The widest size hint over all four boxes becomes each one's minimum width.
    for (const SoundGroup& group : m_soundGroups)
        widest = std::max(widest, group.type->sizeHint().width());
    for (SoundGroup& group : m_soundGroups)
        group.type->setMinimumWidth(widest);
    return page;
}

// Returns the path from the UI service's open dialog; filterIndex picks one of the three filters
// named in the filter string.
QString TForm_Options::browse(const QString& start, int filterIndex, const QString& defaultExt)
{
    // In the program's folder, the current file preselected.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(start);
    // QDir::filePath leaves an absolute start as it is, so only a relative name is taken from the
    // program's folder.
    return m_ui
        .openFileName({.caption = QStringLiteral("Открыть"),
                       .folder = folder,
                       .filter = QStringLiteral("All|*.*|Font|*.fnt|Wav|*.wav"),
                       .filterIndex = filterIndex,
                       .defaultExt = defaultExt})
        .path;
}

// Sets every widget from the draft and keeps the draft and stored port entries for FormShow and
// Collect; the port lists themselves are filled when the dialog is shown.
void TForm_Options::Load(const OptionsDraft& draft, const QMap<QString, QString>& portEntries)
{
    m_draft = draft;
    m_storedPorts = portEntries;
    const _tlg_config& c = draft.config;
    // Each radio pair is set from one flag, so exactly one of the two ends up checked.
    m_tcp->setChecked(c.serverTCP);
    m_com->setChecked(!c.serverTCP);
    m_host->setText(c.serverHost);
    m_port->setText(draft.portText);
    m_host2->setText(c.serverHost2);
    m_port2->setText(draft.port2Text);
    m_vpnUse->setChecked(c.vpnUse);
    // Stored indexes go straight to the combo boxes.
    m_baud->setCurrentIndex(c.serverBaud);
    m_perforator->setChecked(c.prfEnable);
    m_perfBaud->setCurrentIndex(c.prfBaud);
    m_perfNoBlock->setChecked(c.prfNoBlock);
    m_vpnName->setEditText(c.vpnName);
    m_vpnLogin->setText(c.vpnLogin);
    m_vpnPassword->setText(c.vpnPassword);
    m_vpnTimeTable->setChecked(c.vpnUseTimeTable);
    m_vpnAllTime->setChecked(!c.vpnUseTimeTable);
    m_vpnTimeTableText->setPlainText(c.vpnTimeTable);
    m_vpnDelay->setValue(c.vpnDisconnectDelay);
    m_vpnNoDisturb->setChecked(c.vpnNoDisturb);
    m_tlgNotes->setChecked(c.checkTlgNotes);
    m_tlgTimeOut->setValue(c.tlgTimeOut);
    m_zzTimeOut->setValue(c.ZZTimeOut);
    m_ccm->setCurrentIndex(c.CCM);
    m_correctTime->setChecked(c.correctTime);
    // Offset o selects index o + 12: +3 lands on index 15, the item "+3".
    m_tz->setCurrentIndex(c.correctTimeTZ + kTzOffset);
    m_idleKg0->setChecked(c.onIdleSendKG0);
    // The config counts from 1: a stored 1 selects index 0, the item "5".
    m_idleTimeOut->setCurrentIndex(c.idleSendKGTimeOut - 1);
    m_reSend->setChecked(c.reSendEnable);
    m_reSendHeader->setText(c.reSendHeader);
    m_servicePlace->setChecked(c.servicePlace);
    m_textAA->setText(c.textAA);
    m_inp->setText(c.pathInp);
    m_inpDays->setValue(c.pathInpDays);
    m_out->setText(c.pathOut);
    m_outDays->setValue(c.pathOutDays);
    m_prt->setText(c.pathPrt);
    m_prtDays->setValue(c.pathPrtDays);
    m_scanTimeout->setValue(c.pathTimeout);
    m_appendMode->setChecked(c.outputInAppendMode);
    m_saveRegisters->setChecked(c.saveRegisterInTlg);
    m_ansi->setChecked(c.saveTlgAnsi);
    m_yymmdd->setChecked(draft.dayPathYymmdd);
    m_markFiles->setChecked(c.markFilesInList);
    m_correctInput->setChecked(c.correctInputTlg);
    m_autoPrintTlg->setChecked(c.autoPrintTlg);
    m_printRegisters->setChecked(c.printRegisters);
    m_wordWrap->setChecked(c.autoWordWrap);
    m_autoPrintMsg->setChecked(c.autoPrintMsg);
    m_skipLines->setValue(c.skipLines);
    m_prnMatrix->setChecked(c.matrixRAW);
    m_prnWindows->setChecked(!c.matrixRAW);
    m_loadFont->setChecked(c.loadFont);
    m_fontFile->setText(c.loadFontFileName);
    // Printer names are read afresh from the system on each Load.
    m_printers->clear();
    for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
        m_printers->addItem(printer.printerName());
    // An index outside the list selects nothing.
    m_printers->setCurrentIndex(c.windowsPrinterN >= 0 && c.windowsPrinterN < m_printers->count() ? c.windowsPrinterN : -1);
    // A stored name that is found wins over the stored number, so a printer whose place in the
    // list changed is still selected.
    if (!c.windowsPrinterName.isEmpty()) {
        const int byName = m_printers->findText(c.windowsPrinterName);
        if (byName >= 0)
            m_printers->setCurrentIndex(byName);
    }
    m_asRaw->setChecked(c.windowsPrinterAsDOS);
    m_useFont->setChecked(!c.windowsPrinterAsDOS);
    m_prnFont->setText(fontCaption(draft.printerFont));
    m_screenFont->setText(fontCaption(draft.screenFont));
    m_autoRun->setChecked(c.autoRun);
    m_trayMode->setChecked(c.trayMode);
    m_noHide->setChecked(c.noHideInTaskBar);
    m_startAutomate->setChecked(c.startAutomateMode);
    m_askOnClose->setChecked(c.askOnClose);
    m_minimizeOnClose->setChecked(c.minimizeOnCloseWindow);
    // Any positive width turns the limit box on; Collect writes back kProtocolWidthLimit or 0.
    m_protocolWidth->setChecked(c.protocolWidth > 0);
    m_restorePosition->setChecked(c.restorePosition);
    // Never shows the lock itself: a stand-in marks that there is one, so the
    // operator can clear the field to remove it; left untouched it keeps the lock.
    m_accessCode->setText(c.Code.isEmpty() ? QString() : kLockStandIn);
    // Clears the edited flag so Collect sees a change only when the operator types in the field.
    m_accessCode->setModified(false);
    m_categories->setText(draft.editorCategories);
    m_editorIndex->setText(c.editorIndex);
    m_autoReplace->setChecked(c.parseOutTextForAutoReplace);
    m_useOperators->setChecked(c.operatorUseList);
    // One operator per line.
    m_operators->setPlainText(draft.operatorLines.join(u'\n'));
    m_rAutoConfirm->setChecked(draft.rAutoConfirmChecked);
    m_rAutoConfirmSeconds->setValue(c.rAutoConfirm);
    m_rAutoConfirmClose->setChecked(c.rAutoConfirmClose);
    // Same group order as in soundsPage.
    const int types[4] = {c.soundRaketaType, c.soundKType, c.soundOType, c.soundNCType};
    const QString files[4] = {c.soundRaketaFile, c.soundKFile, c.soundOFile, c.soundNCFile};
    for (int g = 0; g < 4; ++g) {
        m_soundGroups[g].type->setCurrentIndex(types[g]);
        m_soundGroups[g].file->setText(files[g]);
    }
    m_soundCategories->setText(draft.soundCategories);
    // Brings enabling in line with the loaded values even before the dialog is shown.
    updateEnabling();
}

// Every show runs FormShow after the base class has handled the event.
void TForm_Options::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TForm_Options::FormShow()
{
    // Only the first show opens on the first tab; later shows keep the tab last used.
    if (!m_shownOnce)
        m_pages->setCurrentIndex(0);
    m_shownOnce = true;
    // Blocked so the clearing, refilling and selecting below do not run the currentIndexChanged
    // handlers, which would overwrite the draft's port names with whatever item is current
    // mid-refill.
    const QSignalBlocker quietLine(m_linePort);
    const QSignalBlocker quietPerf(m_perfPort);
    m_linePort->clear();
    m_perfPort->clear();
    m_prn->clear();
    // The port list is built afresh; a stored name not in it makes findText give -1, so nothing is
    // selected.
    m_prn->addItems(FindPrinterPorts(m_draft.printerPortName, m_roots));
    m_prn->setCurrentIndex(m_prn->findText(m_draft.printerPortName));
    // FindFtdiPorts fills m_ports; portEntries is then rebuilt from it, mapping each port name to
    // its device when one is known.
    FindFtdiPorts(m_ports, m_storedPorts, m_roots);
    m_draft.portEntries.clear();
    // Only the stored port is selected; a list never picks its first item itself.
    int lineChoice = -1;
    int perforatorChoice = -1;
    for (int i = 0; i < m_ports.Count(); ++i) {
        const FtdiPort& port = m_ports.Item(i);
        if (!port.device.isEmpty())
            m_draft.portEntries.insert(port.PortName, port.device);
        // For example a line adapter COM3 with serial A1 shows as "COM3 FT232-L A1"; a port of
        // neither kind is listed by its name alone.
        const QString tagged = port.PortName + u' ' + (port.AdapterKind == kLineAdapter ? kLineAdapterTag : kPerforatorAdapterTag)
            + u' ' + port.SerialNumber;
        // Perforator adapters stay out of the line list and line adapters out of the perforator
        // list; ports of neither kind appear in both.
        if (port.AdapterKind != kPerforatorAdapter) {
            m_linePort->addItem(port.AdapterKind == kLineAdapter ? tagged : port.PortName);
            if (port.PortName == m_draft.linePortName)
                lineChoice = m_linePort->count() - 1;
        }
        if (port.AdapterKind != kLineAdapter) {
            m_perfPort->addItem(port.AdapterKind == kPerforatorAdapter ? tagged : port.PortName);
            if (port.PortName == m_draft.perforatorPortName)
                perforatorChoice = m_perfPort->count() - 1;
        }
    }
    // Still under the signal blockers, so selecting here does not write back to the draft.
    m_linePort->setCurrentIndex(lineChoice);
    m_perfPort->setCurrentIndex(perforatorChoice);
    // COM is offered only when there is a line port to use.
    m_com->setEnabled(m_linePort->count() > 0);
    // The perforator box stays enabled while checked even with no ports, so the operator can still
    // uncheck it.
    m_perforator->setEnabled(m_perfPort->count() > 0 || m_perforator->isChecked());
    // When Load selected no printer, the first system printer is taken.
    if (m_printers->currentIndex() < 0 && m_printers->count() > 0)
        m_printers->setCurrentIndex(0);
    // The YYMMDD box is hidden on every show; Collect still reads the state Load gave it.
    m_yymmdd->hide();
    m_vpnName->clear();
    // The dial-up source may be empty; then the name field keeps only the stored name.
    if (m_dialUpEntries)
        m_vpnName->addItems(m_dialUpEntries());
    // The stored name is put back after the list is refilled.
    m_vpnName->setEditText(m_draft.config.vpnName);
    updateEnabling();
}

// Reads the states that matter into OptionsInputs, lets optionsEnabling decide, then sets enabled
// and visible states from the result; no value is changed.
void TForm_Options::updateEnabling()
{
    OptionsInputs in;
    in.tcp = m_tcp->isChecked();
    // Reads whether COM is enabled, which FormShow sets from the line port count; before the first
    // show it is the state the widget was created with.
    in.comEnabled = m_com->isEnabled();
    in.host = m_host->text();
    in.inputPath = m_inp->text();
    in.outputPath = m_out->text();
    in.prtPath = m_prt->text();
    in.perforatorChecked = m_perforator->isChecked();
    in.perforatorEnabled = m_perforator->isEnabled();
    in.vpnUse = m_vpnUse->isChecked();
    in.vpnLogin = m_vpnLogin->text();
    in.printerMatrix = m_prnMatrix->isChecked();
    in.loadFont = m_loadFont->isChecked();
    in.useOperatorList = m_useOperators->isChecked();
    in.rAutoConfirm = m_rAutoConfirm->isChecked();
    for (int g = 0; g < 4; ++g)
        in.soundTypes[g] = m_soundGroups[g].type->currentIndex();
    const OptionsEnabling on = optionsEnabling(in);
    for (QWidget* w : std::initializer_list<QWidget*>{m_host, m_port, m_host2, m_port2, m_vpnUse})
        w->setEnabled(on.tcpGroup);
    m_linePort->setEnabled(on.comGroup);
    m_baud->setEnabled(on.comGroup);
    // Save follows the result, so the dialog cannot be accepted while the inputs rule it out.
    m_save->setEnabled(on.save);
    for (QWidget* w : std::initializer_list<QWidget*>{m_perfPort, m_perfBaud, m_perfNoBlock})
        w->setEnabled(on.perforatorGroup);
    // The VPN tab is hidden, not just disabled, when its page does not apply.
    m_pages->setTabVisible(m_pages->indexOf(m_vpnPage), on.vpnPage);
    m_vpnPassword->setEnabled(on.vpnPassword);
    m_prn->setEnabled(on.printerPort);
    m_loadFont->setEnabled(on.loadFontBox);
    m_fontFile->setEnabled(on.fontFile);
    m_fontFileBrowse->setEnabled(on.fontFile);
    m_printers->setEnabled(on.printers);
    m_rAutoConfirm->setEnabled(on.rAutoConfirmBox);
    m_rAutoConfirmSeconds->setEnabled(on.rAutoConfirmFields);
    m_rAutoConfirmClose->setEnabled(on.rAutoConfirmFields);
    for (int g = 0; g < 4; ++g)
        m_soundGroups[g].file->setEnabled(on.soundFiles[g]);
}

// Starts from the kept draft so the fonts and port names set by their buttons and lists, and
// fields with no widget here, pass through; each widget then overwrites its own field.
OptionsDraft TForm_Options::Collect() const
{
    OptionsDraft draft = m_draft;
    _tlg_config& c = draft.config;
    c.serverTCP = m_tcp->isChecked();
    c.serverHost = m_host->text();
    draft.portText = m_port->text();
    c.serverHost2 = m_host2->text();
    draft.port2Text = m_port2->text();
    c.vpnUse = m_vpnUse->isChecked();
    c.serverBaud = m_baud->currentIndex();
    c.prfEnable = m_perforator->isChecked();
    c.prfBaud = m_perfBaud->currentIndex();
    c.prfNoBlock = m_perfNoBlock->isChecked();
    c.vpnName = m_vpnName->currentText();
    c.vpnLogin = m_vpnLogin->text();
    c.vpnPassword = m_vpnPassword->text();
    c.vpnUseTimeTable = m_vpnTimeTable->isChecked();
    c.vpnTimeTable = m_vpnTimeTableText->toPlainText();
    c.vpnDisconnectDelay = m_vpnDelay->value();
    c.vpnNoDisturb = m_vpnNoDisturb->isChecked();
    c.checkTlgNotes = m_tlgNotes->isChecked();
    c.tlgTimeOut = m_tlgTimeOut->value();
    c.ZZTimeOut = m_zzTimeOut->value();
    c.CCM = m_ccm->currentIndex();
    c.correctTime = m_correctTime->isChecked();
    // The item text is parsed back, so "-3" gives -3, the value Load placed at index 9.
    c.correctTimeTZ = m_tz->currentText().toInt();
    c.onIdleSendKG0 = m_idleKg0->isChecked();
    // Back to the count from 1 that the config uses.
    c.idleSendKGTimeOut = m_idleTimeOut->currentIndex() + 1;
    c.reSendEnable = m_reSend->isChecked();
    c.reSendHeader = m_reSendHeader->text();
    c.servicePlace = m_servicePlace->isChecked();
    c.textAA = m_textAA->text();
    c.pathInp = m_inp->text();
    c.pathInpDays = m_inpDays->value();
    c.pathOut = m_out->text();
    c.pathOutDays = m_outDays->value();
    c.pathPrt = m_prt->text();
    c.pathPrtDays = m_prtDays->value();
    c.pathTimeout = m_scanTimeout->value();
    c.outputInAppendMode = m_appendMode->isChecked();
    c.saveRegisterInTlg = m_saveRegisters->isChecked();
    c.saveTlgAnsi = m_ansi->isChecked();
    draft.dayPathYymmdd = m_yymmdd->isChecked();
    c.markFilesInList = m_markFiles->isChecked();
    c.correctInputTlg = m_correctInput->isChecked();
    c.autoPrintTlg = m_autoPrintTlg->isChecked();
    c.printRegisters = m_printRegisters->isChecked();
    c.autoWordWrap = m_wordWrap->isChecked();
    c.autoPrintMsg = m_autoPrintMsg->isChecked();
    c.skipLines = m_skipLines->value();
    c.matrixRAW = m_prnMatrix->isChecked();
    draft.printerPortName = m_prn->currentText();
    c.loadFont = m_loadFont->isChecked();
    c.loadFontFileName = m_fontFile->text();
    // Both the name and the index are saved; Load prefers the name when it is found.
    c.windowsPrinterName = m_printers->currentText();
    c.windowsPrinterN = m_printers->currentIndex();
    c.windowsPrinterAsDOS = m_asRaw->isChecked();
    c.autoRun = m_autoRun->isChecked();
    c.trayMode = m_trayMode->isChecked();
    c.noHideInTaskBar = m_noHide->isChecked();
    c.startAutomateMode = m_startAutomate->isChecked();
    c.askOnClose = m_askOnClose->isChecked();
    c.minimizeOnCloseWindow = m_minimizeOnClose->isChecked();
    // The box holds only on or off; when on, the width saved is kProtocolWidthLimit.
    c.protocolWidth = m_protocolWidth->isChecked() ? kProtocolWidthLimit : 0;
    c.restorePosition = m_restorePosition->isChecked();
    // Untouched, newAccessCode keeps the draft's value; an edited field passes its text, and an
    // emptied one passes an empty string.
    if (m_accessCode->isModified())
        draft.newAccessCode = m_accessCode->text();
    draft.editorCategories = m_categories->text();
    c.editorIndex = m_editorIndex->text();
    c.parseOutTextForAutoReplace = m_autoReplace->isChecked();
    c.operatorUseList = m_useOperators->isChecked();
    // Blank lines are dropped, so only non-empty lines are kept.
    draft.operatorLines = m_operators->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    draft.rAutoConfirmChecked = m_rAutoConfirm->isChecked();
    c.rAutoConfirm = m_rAutoConfirmSeconds->value();
    c.rAutoConfirmClose = m_rAutoConfirmClose->isChecked();
    // Pointers into the config in the group order that Load and soundsPage use.
    int* types[4] = {&c.soundRaketaType, &c.soundKType, &c.soundOType, &c.soundNCType};
    QString* files[4] = {&c.soundRaketaFile, &c.soundKFile, &c.soundOFile, &c.soundNCFile};
    for (int g = 0; g < 4; ++g) {
        *types[g] = m_soundGroups[g].type->currentIndex();
        *files[g] = m_soundGroups[g].file->text();
    }
    draft.soundCategories = m_soundCategories->text();
    return draft;
}

} // namespace vorlink
