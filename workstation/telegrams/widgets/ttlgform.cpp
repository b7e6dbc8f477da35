/*
 * The telegram entry dialog. Its widgets sit on one side and the entry object m_entry, which keeps
 * the fields, the view state and the telegram rules, on the other. Each user action goes through
 * run(): the widget texts are pulled into m_entry.Fields(), one entry handler is called, the
 * carried-line rule is applied, and the fields and view are pushed back into the widgets with
 * m_pushing set, so the signals this causes are ignored. An event filter on the fields turns focus
 * loss into the exit look-ups, Enter into a move to the next field, Escape into the close question
 * and small letters into capitals. Open, OpenNewTlg and OpenStored set up the entry for a mode,
 * and done and closeEvent save placement, type and first element once through FormClose.
 */
#include "workstation/telegrams/widgets/ttlgform.h"

#include "platform/uiservice.h"

#include "workstation/core/forms/formsettings.h"
#include "workstation/core/settings/extinifile.h"
#include "workstation/telegrams/entry/tlgfieldtext.h"
#include "workstation/telegrams/services/tlgworkplace.h"
#include "workstation/telegrams/widgets/theadlineeditform.h"
#include "workstation/telegrams/widgets/tselectdestvariantsform.h"
#include "workstation/telegrams/widgets/tsenddateform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace workstation {

namespace {

// Every 500 ms the headline is refreshed, in the modes that start the timer.
constexpr int kTimerInterval = 500;
// Maximum lengths of the index and office fields.
constexpr int kIndexLength = 9;
constexpr int kOsLength = 3;
// Minimum widths of the type, words and sum panels; the last one also takes up the free width.
constexpr int kPanelWidths[3] = {344, 174, 50};
const QString kTlgFormSection = QStringLiteral("TTlgForm");

// Capitals are produced in eventFilter, not here; a maxLength of 0 leaves the edit's default
// limit.
QLineEdit* upperEdit(QWidget* parent, int maxLength = 0)
{
    auto* edit = new QLineEdit(parent);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// Without a completer, typing is not finished from the list, and NoInsert keeps Enter from adding
// the typed text as an item; the lists are only read.
QComboBox* addressBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

TTlgForm::TTlgForm(FormServices& forms, const TlgEntryServices& services, TlgFormHooks hooks, QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_entry(services, *this)
    , m_hooks(std::move(hooks))
    , m_clock(services.exchange.LocalClock())
{
    setObjectName(QStringLiteral("TTlgForm"));
    setWindowTitle(QStringLiteral("ТЕЛЕГРАММА "));
    buildControls();
    if (TExtIniFile* file = SettingsFile()) {
        // first_element is read only when a settings file exists; otherwise the member keeps its
        // initial value.
        RestorePlacement(WindowPlacement{true, 100, 100, 760, 560});
        m_firstElement = file->ReadInteger(kTlgFormSection, QStringLiteral("first_element"), 0);
    }
}

TTlgForm::~TTlgForm() = default;

void TTlgForm::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    m_send = menuBar->addAction(QStringLiteral("Отправить"));
    m_send->setObjectName(QStringLiteral("NSend"));
    // pushState enables Send according to the entry's view.
    m_send->setEnabled(false);
    m_remember = menuBar->addAction(QStringLiteral("Запомнить"));
    m_remember->setObjectName(QStringLiteral("NRemember"));
    m_marksMenu = menuBar->addMenu(QStringLiteral("Отметки"));
    m_marksMenu->setObjectName(QStringLiteral("Ngrade"));
    QMenu* tariff = menuBar->addMenu(QStringLiteral("Тариф"));
    tariff->setObjectName(QStringLiteral("NTariff"));
    m_typeMenu = tariff->addMenu(QStringLiteral("Вид"));
    m_typeMenu->setObjectName(QStringLiteral("Ntlg_type"));
    m_clientMenu = tariff->addMenu(QStringLiteral("Клиент"));
    m_clientMenu->setObjectName(QStringLiteral("NClient"));
    m_clientMenu->setEnabled(false);
    m_serviceMenu = tariff->addMenu(QStringLiteral("Услуги"));
    m_serviceMenu->setObjectName(QStringLiteral("NService"));
    m_serviceAction = m_serviceMenu->menuAction();
    m_regionMenu = tariff->addMenu(QStringLiteral("Регион"));
    m_regionMenu->setObjectName(QStringLiteral("NMRegion"));
    m_regionAction = m_regionMenu->menuAction();
    m_header = menuBar->addAction(QStringLiteral("Заголовок"));
    m_header->setObjectName(QStringLiteral("NHeader"));
    QAction* back = menuBar->addAction(QStringLiteral("Вернуться"));
    back->setObjectName(QStringLiteral("N1"));
    connect(m_send, &QAction::triggered, this, &TTlgForm::NSendClick);
    connect(m_remember, &QAction::triggered, this, &TTlgForm::NRememberClick);
    connect(m_header, &QAction::triggered, this, &TTlgForm::NHeaderClick);
    connect(back, &QAction::triggered, this, &TTlgForm::N1Click);

    m_headPanel = new QWidget(this);
    auto* headForm = new QFormLayout(m_headPanel);
    m_head = upperEdit(m_headPanel);
    m_head->setObjectName(QStringLiteral("E_Head_Prefix"));
    m_head->setEnabled(false);
    m_grade = upperEdit(m_headPanel);
    m_grade->setObjectName(QStringLiteral("E_grade"));
    m_category = new QComboBox(m_headPanel);
    m_category->setObjectName(QStringLiteral("CB_category"));
    headForm->addRow(QStringLiteral("Заголовок"), m_head);
    headForm->addRow(QStringLiteral("Служебные отметки"), m_grade);
    headForm->addRow(QStringLiteral("Категория"), m_category);
    layout->addWidget(m_headPanel);

    m_addressPanel = new QWidget(this);
    auto* addressForm = new QFormLayout(m_addressPanel);
    m_town = addressBox(m_addressPanel);
    m_town->setObjectName(QStringLiteral("CB_town_ind"));
    m_province = addressBox(m_addressPanel);
    m_province->setObjectName(QStringLiteral("CB_province"));
    m_district = addressBox(m_addressPanel);
    m_district->setObjectName(QStringLiteral("CB_district"));
    auto* indexRow = new QHBoxLayout;
    m_index = upperEdit(m_addressPanel, kIndexLength);
    m_index->setObjectName(QStringLiteral("E_index"));
    m_os = upperEdit(m_addressPanel, kOsLength);
    m_os->setObjectName(QStringLiteral("E_os"));
    m_country = new QLabel(m_addressPanel);
    m_country->setObjectName(QStringLiteral("L_Country"));
    indexRow->addWidget(m_index);
    indexRow->addWidget(new QLabel(QStringLiteral("ОС"), m_addressPanel));
    indexRow->addWidget(m_os);
    indexRow->addWidget(m_country, 1);
    m_address = upperEdit(m_addressPanel);
    m_address->setObjectName(QStringLiteral("E_address"));
    m_dest = upperEdit(m_addressPanel);
    m_dest->setObjectName(QStringLiteral("E_dest"));
    addressForm->addRow(QStringLiteral("Н.пункт"), m_town);
    addressForm->addRow(QStringLiteral("Область"), m_province);
    addressForm->addRow(QStringLiteral("Район"), m_district);
    addressForm->addRow(QStringLiteral("Индекс"), indexRow);
    addressForm->addRow(QStringLiteral("Адрес"), m_address);
    addressForm->addRow(QStringLiteral("Кому"), m_dest);
    layout->addWidget(m_addressPanel);

    m_textPanel = new QWidget(this);
    auto* textLayout = new QVBoxLayout(m_textPanel);
    m_memo = new QPlainTextEdit(m_textPanel);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* signRow = new QHBoxLayout;
    m_signatureLabel = new QLabel(QStringLiteral("Подпись"), m_textPanel);
    m_signature = upperEdit(m_textPanel);
    m_signature->setObjectName(QStringLiteral("E_signature"));
    signRow->addWidget(m_signatureLabel);
    signRow->addSpacing(5);
    signRow->addWidget(m_signature, 1);
    textLayout->addWidget(m_memo, 1);
    textLayout->addLayout(signRow);
    layout->addWidget(m_textPanel, 1);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(status);
        m_panels[i]->setMinimumWidth(kPanelWidths[i]);
        status->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    m_refusal = new QLabel(status);
    m_refusal->setObjectName(QStringLiteral("L_Refusal"));
    m_refusal->setStyleSheet(QStringLiteral("color: #b00000"));
    status->addPermanentWidget(m_refusal);
    layout->addWidget(status);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(kTimerInterval);
    connect(m_timer, &QTimer::timeout, this, &TTlgForm::Timer1Timer);

    // The filter turns focus loss into field exits, Enter into the next field, Escape into the
    // close question, and small letters into capitals.
    for (QLineEdit* edit : {m_head, m_grade, m_index, m_os, m_address, m_dest, m_signature})
        edit->installEventFilter(this);
    // On the boxes themselves: their inner line edits get neither the focus nor the keys.
    for (QComboBox* box : {m_town, m_province, m_district})
        box->installEventFilter(this);
    m_memo->installEventFilter(this);
    // A field's caption clicked is the field clicked: what is typed next goes there.
    m_signatureLabel->setBuddy(m_signature);
    // QFormLayout captions already have their fields as buddies; the signature caption is the one
    // set by hand above.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->buddy())
            label->installEventFilter(this);
    // Before every other handler, so that they see only what the field keeps.
    for (QLineEdit* edit : {m_head, m_grade, m_index, m_os, m_address, m_dest, m_signature})
        guardField(edit, true);
    for (QComboBox* box : {m_town, m_province, m_district})
        guardField(box->lineEdit(), true);
    guardMemo();
    // These four fields recount at each edit; the headline has its own handler below.
    for (QLineEdit* edit : {m_grade, m_address, m_dest, m_signature})
        connect(edit, &QLineEdit::textEdited, this, [this] { run([this] { m_entry.TextChange(); }); });
    // Typing in the index waits for its exit; the settled flags go with an edit.
    connect(m_town, &QComboBox::editTextChanged, this, [this] {
        // pushState's setEditText also sends editTextChanged, so its pushes are skipped; province
        // and district use textEdited, which only typing sends.
        if (!m_pushing)
            m_entry.AddressLookup().TownEdited();
    });
    connect(m_province->lineEdit(), &QLineEdit::textEdited, this, [this] { m_entry.AddressLookup().ProvinceEdited(); });
    connect(m_district->lineEdit(), &QLineEdit::textEdited, this, [this] { m_entry.AddressLookup().DistrictEdited(); });
    connect(m_head, &QLineEdit::textEdited, this,
            [this](const QString& text) { run([this, text] { m_entry.HeadlineChange(text); }); });
    // Finishing the headline recounts the telegram once more, after the per-keystroke
    // HeadlineChange.
    connect(m_head, &QLineEdit::editingFinished, this, &TTlgForm::TextChange);
    // The memo recounts while typing only when the entry asks for it; otherwise it recounts when
    // the memo loses focus.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_entry.CalcWordsDuringEntering())
            TextChange();
    });
    // activated comes only from the user, so pushState's setCurrentIndex does not call
    // CB_categoryChange.
    connect(m_category, &QComboBox::activated, this,
            [this](int index) { run([this, index] { m_entry.CB_categoryChange(index); }); });
}

void TTlgForm::run(const std::function<void()>& handler)
{
    // Nothing runs during a push: the widgets are being set from the entry, and pulling them half
    // set would spoil the fields.
    if (m_pushing)
        return;
    pullFields();
    handler();
    keepLineCarried();
    pushState();
}

void TTlgForm::keepLineCarried()
{
    // A telegram only viewed shows what was stored.
    if (!m_entry.Editable() && !m_entry.AnnulMode())
        return;
    // A non-empty reason means the carried-line rule applied: the telegram is recounted and the
    // reason shown under the memo.
    const QString reason = KeepLineCarried(m_entry.Fields());
    if (reason.isEmpty())
        return;
    // Counted and priced as it will be sent.
    m_entry.TextChange();
    showRefusal(m_memo, reason);
}

void TTlgForm::showRefusal(QWidget* field, const QString& reason)
{
    // An empty reason clears the status label and shows no tooltip.
    m_refusal->setText(reason);
    if (!reason.isEmpty())
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), reason, field);
}

void TTlgForm::guardField(QLineEdit* edit, bool oneLine)
{
    // Connected before the other textEdited handlers, so Qt calls it first and they read the
    // corrected text; setText does not send textEdited, so this does not call itself again.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, oneLine](const QString& text) {
        const TlgFieldText taken = TakeTlgFieldText(text, edit->cursorPosition(), oneLine);
        // The text is set only when the rules changed it, so an accepted keystroke leaves the
        // cursor where it was.
        if (taken.text != text) {
            edit->setText(taken.text);
            edit->setCursorPosition(taken.cursor);
        }
        showRefusal(edit, taken.refusal);
    });
}

void TTlgForm::guardMemo()
{
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText below sends textChanged again, which m_guarding stops; m_pushing skips the
        // texts pushState puts in.
        if (m_guarding || m_pushing)
            return;
        const QString text = m_memo->toPlainText();
        const TlgFieldText taken = TakeTlgFieldText(text, m_memo->textCursor().position(), false);
        if (taken.text != text) {
            m_guarding = true;
            m_memo->setPlainText(taken.text);
            QTextCursor cursor = m_memo->textCursor();
            // The cursor from the rules is clamped to the new text's length before it is placed.
            cursor.setPosition(std::clamp(taken.cursor, 0, int(taken.text.size())));
            m_memo->setTextCursor(cursor);
            m_guarding = false;
        }
        showRefusal(m_memo, taken.refusal);
    });
}

void TTlgForm::pullFields()
{
    // One-line fields keep one line also when the text was put there otherwise.
    const auto line = [](const QString& text) { return TakeTlgFieldText(text, 0, true).text; };
    TlgEntryFields& f = m_entry.Fields();
    f.headline = line(m_head->text());
    f.grade = line(m_grade->text());
    f.town = line(m_town->currentText());
    f.province = line(m_province->currentText());
    f.district = line(m_district->currentText());
    f.index = line(m_index->text());
    f.os = line(m_os->text());
    f.address = line(m_address->text());
    f.dest = line(m_dest->text());
    // One element per memo line: "A\nB" gives {"A", "B"}, and an empty memo gives one empty line.
    f.memoLines = m_memo->toPlainText().split(QLatin1Char('\n'));
    f.signature = line(m_signature->text());
}

void TTlgForm::rebuildMenu(QMenu* menu, const std::vector<TlgMenuItem>& items, bool reacts, std::function<void(int)> click)
{
    // QMenu::clear deletes the old actions, and their connections with them, so each push leaves
    // one connection per item.
    menu->clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction* action = menu->addAction(items[i].caption);
        action->setCheckable(true);
        action->setChecked(items[i].checked);
        action->setToolTip(items[i].hint);
        action->setData(items[i].tag);
        // A menu that reacts sends its item index through run; one that does not puts the item's
        // stored check state back at each click, so the menu only shows it.
        if (reacts)
            connect(action, &QAction::triggered, this, [this, click, i] { run([click, i] { click(int(i)); }); });
        else
            connect(action, &QAction::triggered, action, [action, checked = items[i].checked] { action->setChecked(checked); });
    }
}

void TTlgForm::pushState()
{
    // Set for the whole push, so the handlers that check it ignore the signals caused by the
    // setters.
    m_pushing = true;
    const TlgEntryView& v = m_entry.View();
    const TlgEntryFields& f = m_entry.Fields();
    const bool editable = m_entry.Editable();
    // Regions and marks also react in annulment mode; types, clients and services only while the
    // telegram can be edited.
    const bool works = editable || m_entry.AnnulMode();
    setWindowTitle(v.caption.isEmpty() ? QStringLiteral("ТЕЛЕГРАММА ") : v.caption);
    // A field is set only when its text differs, so an unchanged field keeps its cursor and
    // selection.
    if (m_head->text() != f.headline)
        m_head->setText(f.headline);
    m_head->setEnabled(v.headlineEnabled);
    if (m_grade->text() != f.grade)
        m_grade->setText(f.grade);
    if (m_index->text() != f.index)
        m_index->setText(f.index);
    if (m_os->text() != f.os)
        m_os->setText(f.os);
    for (auto [box, text] : {std::pair{m_town, &f.town}, std::pair{m_province, &f.province}, std::pair{m_district, &f.district}})
        if (box->currentText() != *text)
            box->setEditText(*text);
    for (auto [edit, text] : {std::pair{m_address, &f.address}, std::pair{m_dest, &f.dest}, std::pair{m_signature, &f.signature}})
        if (edit->text() != *text)
            edit->setText(*text);
    const QString memo = f.memoLines.join(QLatin1Char('\n'));
    if (m_memo->toPlainText() != memo) {
        m_memo->setPlainText(memo);
        // After the memo text is replaced, the cursor goes to its end.
        m_memo->moveCursor(QTextCursor::End);
    }
    // The categories are rebuilt at every push, with each item carrying its id.
    m_category->clear();
    for (const TlgCategory& c : m_entry.Categories())
        m_category->addItem(c.shortName, c.id);
    m_category->setCurrentIndex(m_entry.CategoryIndex());
    m_country->setText(v.countryLabel);
    QFont bold = m_country->font();
    bold.setBold(v.countryBold);
    m_country->setFont(bold);
    m_panels[0]->setText(v.typePanel);
    m_panels[1]->setText(v.wordsPanel);
    m_panels[2]->setText(v.sumPanel);
    m_headPanel->setEnabled(v.textEnabled);
    m_textPanel->setEnabled(v.textEnabled);
    m_addressPanel->setEnabled(v.addressEnabled);
    m_send->setEnabled(v.sendEnabled);
    m_remember->setEnabled(v.rememberEnabled);
    m_header->setEnabled(v.rememberEnabled);
    m_clientMenu->setEnabled(v.clientMenuEnabled);
    m_serviceAction->setVisible(v.servicesVisible);
    m_regionAction->setVisible(v.regionVisible);
    rebuildMenu(m_typeMenu, m_entry.Types(), editable, [this](int i) { m_entry.tlgtypeClick(i); });
    rebuildMenu(m_clientMenu, m_entry.Clients(), editable, [this](int i) { m_entry.NClientClick(i); });
    rebuildMenu(m_serviceMenu, m_entry.Services(), editable, [this](int i) { m_entry.NServiceClick(i); });
    rebuildMenu(m_regionMenu, m_entry.Regions(), works, [this](int i) { m_entry.NMRegionClick(i); });
    rebuildMenu(m_marksMenu, m_entry.Marks(), works, [this](int i) {
        if (m_entry.Marks()[std::size_t(i)].deliver)
            m_entry.grade_deliverClick(i);
        else
            m_entry.gradeClick(i);
    });
    m_pushing = false;
}

void TTlgForm::Open(TlgFormMode mode, int editedId)
{
    // The current widget texts are pulled first, so Construct starts from the fields as they
    // stand.
    pullFields();
    m_entry.Construct(mode, editedId);
    // A missing "maximize" key reads as true, and the window is left as it is.
    if (TExtIniFile* file = SettingsFile(); file && !file->ReadBool(kTlgFormSection, QStringLiteral("maximize"), true))
        showNormal();
    // The headline refresh timer runs for Edit, Copy and Annul, and not for New or View.
    const bool timer = mode == TlgFormMode::Edit || mode == TlgFormMode::Copy || mode == TlgFormMode::Annul;
    if (timer)
        m_timer->start();
    keepLineCarried();
    pushState();
}

void TTlgForm::OpenNewTlg()
{
    Open(TlgFormMode::New);
    TExtIniFile* file = SettingsFile();
    // The type remembered by FormClose; 0 when there is no settings file or no value.
    const int remembered = file ? file->ReadInteger(kTlgFormSection, QStringLiteral("TlgType"), 0) : 0;
    run([this, remembered] { m_entry.OpenNewTlg(remembered); });
}

void TTlgForm::OpenStored(TlgFormMode mode, const StoredTlgRow& row)
{
    // The row is handed over before Open, so Construct can see it.
    m_entry.SetStoredRow(row);
    // Only Edit passes the row's id; View, Copy and Annul pass 0.
    Open(mode, mode == TlgFormMode::Edit ? row.Int(QStringLiteral("id")) : 0);
    const int type = row.Int(QStringLiteral("T_VTLG"));
    const int client = row.Int(QStringLiteral("T_CLIENT"));
    run([this, mode, type, client] {
        switch (mode) {
        case TlgFormMode::Edit:
            m_entry.ResetTypeAndHeadline();
            m_entry.LoadTlgFields();
            // A headline typed by hand is kept.
            m_entry.RefreshHeadline(false, true);
            m_entry.GetType(type, client);
            break;
        case TlgFormMode::View:
            m_entry.LoadTlgFields();
            m_entry.GetType(type, client);
            break;
        case TlgFormMode::Copy:
            m_entry.ResetTypeAndHeadline();
            m_entry.LoadTlgFields();
            m_entry.RefreshHeadline(true, true);
            m_entry.GetType(type, client);
            break;
        case TlgFormMode::Annul:
            m_entry.ResetTypeAndHeadline();
            m_entry.BuildAnnulTlg();
            // The annulment telegram takes its own type; only the client comes from the row.
            m_entry.GetType(kAnnulmentTlgType, client);
            m_entry.GetTariffData();
            break;
        case TlgFormMode::New:
            break;
        }
    });
}

void TTlgForm::TextChange()
{
    run([this] { m_entry.TextChange(); });
}

void TTlgForm::Timer1Timer()
{
    // No refresh while the headline has the focus, so the operator's typing is not overwritten.
    if (m_head->hasFocus())
        return;
    // Stopped during the refresh and started again after it, so the next tick comes a full
    // interval after a slow refresh.
    m_timer->stop();
    run([this] { m_entry.RefreshHeadline(false, true); });
    m_timer->start();
}

void TTlgForm::NSendClick()
{
    bool sent = false;
    run([this, &sent] { sent = m_entry.NSendClick(); });
    if (!sent)
        return;
    // TlgWindows::AnnulTlg reads this through Sent() to mark the row as annulled.
    m_sent = true;
    // The dialog is accepted, and so closed and its settings saved, before the exchange file is
    // written.
    accept();
    m_entry.WriteExchangeFile();
}

void TTlgForm::NRememberClick()
{
    bool stored = false;
    run([this, &stored] { stored = m_entry.NRememberClick(); });
    if (stored)
        accept();
}

void TTlgForm::N1Click()
{
    // "Вернуться" also accepts, so TlgWindows reads the list again after it.
    accept();
}

void TTlgForm::NHeaderClick()
{
    const TlgWorkplace& wp = m_entry.Workplace();
    HeadlineEditValues values{wp.headlineStencil, wp.mtlgHeadStencil, m_hooks.inputHeadlineMode ? m_hooks.inputHeadlineMode() : 0,
                              m_firstElement};
    // Without dialogs nothing changes.
    if (!m_hooks.dialogs)
        return;
    // Made on first use with this form as its parent, and reused afterwards.
    if (!m_headlineForm)
        m_headlineForm = new THeadlineEditForm(this);
    if (!m_headlineForm->Edit(values, m_entry.AdminMode()))
        return;
    if (m_hooks.setInputHeadlineMode)
        m_hooks.setInputHeadlineMode(values.inputMode);
    m_firstElement = values.firstElement;
    // The stencils are saved only in admin mode, just as the editor lets them be changed only
    // there.
    if (m_entry.AdminMode() && m_hooks.saveHeadlineStencils)
        m_hooks.saveHeadlineStencils(values.stencil, values.mStencil);
    run([this, mode = values.inputMode] { m_entry.HeadlineSettingsChanged(mode); });
    // The headline takes the focus back only when it can be edited.
    if (m_head->isEnabled())
        m_head->setFocus();
}

bool TTlgForm::AskDeliveryDate(QString& date)
{
    // Without dialogs the date is left as it was and false counts as cancelled.
    if (!m_hooks.dialogs)
        return false;
    if (!m_sendDateForm)
        m_sendDateForm = new TSendDateForm(m_clock, this);
    return m_sendDateForm->Ask(date);
}

void TTlgForm::PrintTlg(const QString& text)
{
    if (m_hooks.printTlg)
        m_hooks.printTlg(text);
}

void TTlgForm::CB_town_ind_KeyExit()
{
    fieldExit(m_town);
}

void TTlgForm::E_indexExit()
{
    fieldExit(m_index);
}

void TTlgForm::fieldExit(QObject* field, bool byClick)
{
    // Exits caused by a push are ignored.
    if (m_pushing)
        return;
    LookupFocus focus = LookupFocus::None;
    // Each look-up returns the field the operator goes to next; the office exit and the memo's
    // recount return none, and other fields run nothing.
    if (field == m_memo)
        TextChange();
    else if (field == m_town)
        run([this, &focus] { focus = m_entry.TownExit(); });
    else if (field == m_province)
        run([this, &focus] { focus = m_entry.ProvinceExit(); });
    else if (field == m_district)
        run([this, &focus] { focus = m_entry.DistrictExit(); });
    else if (field == m_index)
        run([this, &focus] { focus = m_entry.IndexExit(); });
    else if (field == m_os)
        run([this] { m_entry.OsExit(); });
    // The look-up's next field is for Tab and Enter: a click chose its own.
    if (!byClick)
        applyFocus(focus);
}

void TTlgForm::applyFocus(LookupFocus focus)
{
    QWidget* target = nullptr;
    switch (focus) {
    case LookupFocus::Office:
        target = m_os;
        break;
    case LookupFocus::Memo:
        target = m_memo;
        break;
    case LookupFocus::Address:
        target = m_address;
        break;
    case LookupFocus::None:
        break;
    }
    // Put off to the event loop, so the focus moves after the current focus-out has finished; the
    // target must be enabled and the address panel too, and singleShot drops the call when the
    // target is gone first.
    if (target && target->isEnabled() && m_addressPanel->isEnabled())
        QTimer::singleShot(0, target, [target] { target->setFocus(); });
}

int TTlgForm::SelectDestVariant(const DbQuery& query, const QString& title, int below)
{
    const QStringList lines = DestVariantLines(query);
    // A chooser hook wins; without dialogs no row is chosen (-1).
    if (m_hooks.chooseVariant)
        return m_hooks.chooseVariant(lines, title);
    if (!m_hooks.dialogs)
        return -1;
    TSelectDestVariantsForm dialog(this);
    dialog.setWindowTitle(title);
    dialog.SetLines(lines);
    // At the box's left edge, just below the next field.
    QWidget* box = below == 0 ? static_cast<QWidget*>(m_town) : below == 1 ? m_province : m_district;
    QWidget* next = below == 0 ? static_cast<QWidget*>(m_province) : below == 1 ? static_cast<QWidget*>(m_district) : m_address;
    dialog.move(box->mapToGlobal(QPoint(0, 0)).x(), next->mapToGlobal(QPoint(0, next->height())).y());
    dialog.exec();
    return dialog.Choice();
}

bool TTlgForm::IndexHasFocus() const
{
    return m_index->hasFocus();
}

bool TTlgForm::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* label = qobject_cast<QLabel*>(watched)) {
        // A press on a caption whose field is enabled moves the focus to that field and is
        // consumed; on a disabled field it passes on.
        if (event->type() == QEvent::MouseButtonPress && label->buddy()->isEnabled()) {
            label->buddy()->setFocus(Qt::MouseFocusReason);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // A box's own list or completer popping up is no exit from it.
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason)
            fieldExit(watched, reason == Qt::MouseFocusReason);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape in any filtered field asks the same question as Escape on the dialog.
    if (key->key() == Qt::Key_Escape) {
        escape();
        return true;
    }
    // Enter in the memo starts a new line; in other fields it moves to the next field and is
    // consumed.
    if (watched != m_memo && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        focusNextChild();
        return true;
    }
    // Every typed letter goes in as its capital.
    const QString text = key->text();
    // A printable key whose text has a capital form is sent again with that capital and the same
    // key code and modifiers, and the original is consumed: "a" arrives as "A", and digits pass
    // unchanged.
    if (!text.isEmpty() && text != text.toUpper() && text.at(0).isPrint()) {
        QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), text.toUpper(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(watched, &upper);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TTlgForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Read again from the view before the first focus is chosen.
    m_head->setEnabled(m_entry.View().headlineEnabled);
    if (m_head->isEnabled() && m_headPanel->isEnabled()) {
        // With first_element 1 the town box takes the focus first, otherwise the headline; neither
        // does when the headline cannot be edited.
        if (m_firstElement == 1)
            m_town->setFocus();
        else
            m_head->setFocus();
    }
}

void TTlgForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
}

void TTlgForm::FormClose()
{
    // Both done and closeEvent call this, so m_closed makes the saving happen once.
    if (m_closed)
        return;
    m_closed = true;
    m_timer->stop();
    if (TExtIniFile* file = SettingsFile()) {
        SavePlacement();
        SettingsWrites writes(*file);
        // A type is remembered only when the entry gives one; first_element is always written.
        if (const auto type = m_entry.TypeToRemember())
            writes.Integer(kTlgFormSection, QStringLiteral("TlgType"), *type);
        writes.Integer(kTlgFormSection, QStringLiteral("first_element"), m_firstElement);
        writes.TellFailure(Ui());
    }
}

void TTlgForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

bool TTlgForm::halfFilled()
{
    // A telegram that cannot be edited is never half filled, so Escape closes it at once.
    if (!m_entry.Editable())
        return false;
    pullFields();
    const TlgEntryFields& f = m_entry.Fields();
    // Only the address, recipient, signature and memo count; a headline, town or index alone does
    // not make the telegram half filled.
    for (const QString* text : {&f.address, &f.dest, &f.signature})
        if (!text->trimmed().isEmpty())
            return true;
    return !f.memoLines.join(QString()).trimmed().isEmpty();
}

void TTlgForm::escape()
{
    // The question defaults to No; only Yes closes an unsaved telegram.
    if (halfFilled()
        && Ui().messageBox(QStringLiteral("Телеграмма"), QStringLiteral("Телеграмма не сохранена. Закрыть ее без сохранения?"),
                           platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo, platform::MsgNo)
            != platform::MsgYes)
        return;
    // Rejecting makes runForm give false, so TlgWindows does not read the list again.
    reject();
}

void TTlgForm::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape asks; Escape with modifiers goes on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        escape();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTlgForm::closeEvent(QCloseEvent* event)
{
    // Closing the window by its frame goes through here rather than done, and saves the settings
    // in the same way.
    FormClose();
    QDialog::closeEvent(event);
}

} // namespace workstation
