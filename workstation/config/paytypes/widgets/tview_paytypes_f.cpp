/*
 * Builds the payment type list window and turns its controls into calls on a PaytypeList: a menu
 * item that closes the window, a grid bound to the list's main query, a row of buttons, and
 * keyboard and header handlers. Add, edit and delete go through the list and the editor form. The
 * move buttons pass a step to PaytypeList::Move. Each list call returns an Outcome, and errorBox
 * shows it only when it failed. FormActivate runs at the end of construction, so the buttons
 * follow the administrator mode and the list is read before the window first shows.
 */
#include "workstation/config/paytypes/widgets/tview_paytypes_f.h"

#include "platform/uiservice.h"
#include "workstation/config/paytypes/widgets/querygrid.h"
#include "workstation/config/paytypes/widgets/tcfgptype_f.h"
#include "workstation/core/settings/adminmode.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace workstation {

namespace {

// Default size handed to RestorePlacement along with maximize, used for the window's placement.
constexpr int kDesignedWidth = 900;
constexpr int kDesignedHeight = 500;

// Shows nothing for a successful outcome. On failure it shows the heading, a line break, then the
// outcome's reason, in an error box with only OK.
void errorBox(platform::UiService& ui, const QString& what, const platform::Outcome& outcome)
{
    if (!outcome.ok())
        ui.messageBox(QStringLiteral("Ошибка"), what + QStringLiteral("\n") + outcome.reason(), platform::MsgIcon::Error,
                      platform::MsgOk);
}

// Heading shared by FormActivate and move, since both can fail while renumbering the list.
const QString kOrderNotChanged = QStringLiteral("Порядок типов платежей не изменен:");

} // namespace

// m_list is built from m_services after the move. This works only because m_services is declared
// before m_list in the class; reordering those fields would build the list from a moved-from
// struct.
Tview_paytypes_f::Tview_paytypes_f(FormServices& forms, QWidget* parent, PaytypeListServices services)
    : QWidget(parent)
    , TBaseForm(this, forms)
    , m_services(std::move(services))
    , m_list(m_services.connection, m_services.rememberedRow)
{
    setObjectName(QStringLiteral("view_paytypes_f"));
    setWindowTitle(QStringLiteral("Типы платежей"));
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QAction* close = menu->addAction(QStringLiteral("Вернуться"));
    close->setObjectName(QStringLiteral("NClose"));
    connect(close, &QAction::triggered, this, &Tview_paytypes_f::NCloseClick);
    layout->setMenuBar(menu);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // Each pair maps a query field name to its column caption. The returned model is kept so
    // header clicks can sort it.
    m_model = BindQueryGrid(m_grid, m_list.Main(),
                            {{QStringLiteral("code"), QStringLiteral("Код")},
                             {QStringLiteral("name"), QStringLiteral("Наименование")},
                             {QStringLiteral("receive"), QStringLiteral("Прием")},
                             {QStringLiteral("paysource_name"), QStringLiteral("Источник")},
                             {QStringLiteral("checktypes_name"), QStringLiteral("Документ")},
                             {QStringLiteral("phone"), QStringLiteral("Тлф")},
                             {QStringLiteral("account"), QStringLiteral("Л.счет")},
                             {QStringLiteral("attr"), QStringLiteral("Атрибут")},
                             {QStringLiteral("nds"), QStringLiteral("НДС")},
                             {QStringLiteral("refund_c"), QStringLiteral("ВТ")},
                             {QStringLiteral("refund_v"), QStringLiteral("ВП")},
                             {QStringLiteral("report_number"), QStringLiteral("В отчете")},
                             {QStringLiteral("send_to_DB"), QStringLiteral("В БД")},
                             {QStringLiteral("vendor_name"), QStringLiteral("Организация")}});
    m_grid->horizontalHeader()->setSectionsClickable(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &Tview_paytypes_f::DBGridEh1TitleClick);
    // A double click opens the editor exactly as the edit button does, in edit or view mode
    // depending on admin.
    connect(m_grid, &QTableView::doubleClicked, this, [this] { Button2Click(); });
    // Lets eventFilter turn Enter on the grid into the edit action.
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    // Creates a named button, wires its click to the given member handler and appends it to the
    // row. Only the add, edit and delete pointers are kept, because FormActivate changes those
    // three.
    auto addButton = [this, buttons](const QString& name, const QString& caption, void (Tview_paytypes_f::*click)()) {
        auto* result = new QPushButton(caption, this);
        result->setObjectName(name);
        connect(result, &QPushButton::clicked, this, click);
        buttons->addWidget(result);
        return result;
    };
    m_add = addButton(QStringLiteral("Button1"), QStringLiteral("Добавить"), &Tview_paytypes_f::Button1Click);
    m_edit = addButton(QStringLiteral("Button2"), QStringLiteral("Править"), &Tview_paytypes_f::Button2Click);
    m_delete = addButton(QStringLiteral("Button3"), QStringLiteral("Удалить"), &Tview_paytypes_f::Button3Click);
    // The stretch pushes the four move buttons to the right, away from add, edit and delete.
    buttons->addStretch();
    addButton(QStringLiteral("BPayTypeUp"), QStringLiteral("Вверх"), &Tview_paytypes_f::BPayTypeUpClick);
    addButton(QStringLiteral("BPayTypeDown"), QStringLiteral("Вниз"), &Tview_paytypes_f::BPayTypeDownClick);
    addButton(QStringLiteral("Button4"), QStringLiteral("MAX"), &Tview_paytypes_f::Button4Click);
    addButton(QStringLiteral("Button5"), QStringLiteral("MIN"), &Tview_paytypes_f::Button5Click);
    layout->addLayout(buttons);

    WindowPlacement defaults;
    defaults.maximize = true;
    defaults.width = kDesignedWidth;
    defaults.height = kDesignedHeight;
    RestorePlacement(defaults);
    ApplyFont();
    // Reads the admin state and the list once at construction. Any failure is reported before the
    // window is shown.
    FormActivate();
}

Tview_paytypes_f::~Tview_paytypes_f() = default;

void Tview_paytypes_f::FormActivate()
{
    // The admin state is read on every call, so calling FormActivate again brings the buttons in
    // line with a changed mode.
    const bool admin = m_services.admin.active();
    m_add->setEnabled(admin);
    m_delete->setEnabled(admin);
    // Outside administrator mode the edit button is relabelled as view, and runEditor opens the
    // editor read-only.
    m_edit->setText(admin ? QStringLiteral("Править") : QStringLiteral("Просмотр"));
    errorBox(Ui(), kOrderNotChanged, m_list.FormActivate());
    m_grid->setFocus();
}

void Tview_paytypes_f::move(int step)
{
    errorBox(Ui(), kOrderNotChanged, m_list.Move(step));
}

void Tview_paytypes_f::runEditor(bool add)
{
    // A fresh editor is made for each call and shares this window's list, so whatever it writes is
    // seen through m_list.
    TcfgPtype_f editor(Forms(), this,
                       PaytypeEditorServices{m_services.connection, m_services.journal, m_services.admin, m_list,
                                             m_services.serviceQuery, m_services.runDialog});
    if (add) {
        // Outside administrator mode adding does nothing. The add button is disabled then, but
        // this guard covers any other route into runEditor(true).
        if (m_services.admin.active())
            editor.ShowAdd();
    } else if (m_services.admin.active()) {
        editor.ShowEdit();
    } else {
        editor.ShowView();
    }
}

void Tview_paytypes_f::Button1Click()
{
    runEditor(true);
}

void Tview_paytypes_f::Button2Click()
{
    runEditor(false);
}

void Tview_paytypes_f::Button3Click()
{
    // The confirm callback gets (text, caption) while messageBox takes (caption, text), hence the
    // swap. Deletion goes ahead only when OK is pressed.
    errorBox(Ui(), QStringLiteral("Тип платежа не удален:"),
             m_list.DeleteCurrent([this](const QString& text, const QString& caption) {
                 return Ui().messageBox(caption, text, platform::MsgIcon::None, platform::MsgOk | platform::MsgCancel)
                     == platform::MsgOk;
             }));
}

void Tview_paytypes_f::DBGridEh1TitleClick(int column)
{
    m_model->SortByColumn(column);
}

void Tview_paytypes_f::NCloseClick()
{
    // When the form sits inside an MDI subwindow, the frame is closed so that no empty subwindow
    // is left behind.
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
        parentWidget()->close();
    else
        close();
}

bool Tview_paytypes_f::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Enter key and the keypad Enter open the editor. Returning true consumes
        // the key, so the grid does not handle it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button2Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tview_paytypes_f::closeEvent(QCloseEvent* event)
{
    // The placement is saved before the base class handles the close, whichever route led to the
    // close.
    SavePlacement();
    QWidget::closeEvent(event);
}

} // namespace workstation
