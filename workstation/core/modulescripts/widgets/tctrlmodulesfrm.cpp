/*
 * Builds the module control dialog: one chained check box per module in a fixed-size group,
 * buttons to check all or none, and four action buttons. Each action button calls ModuleControl
 * for every checked module, in chain order. The chain head m_first is the only route to the boxes.
 * Selection, the actions and the destructor all walk the chain from it.
 */
#include "workstation/core/modulescripts/widgets/tctrlmodulesfrm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

namespace {
constexpr int kBoxLeft = 10;
constexpr int kBoxWidth = 180;
constexpr int kBoxTop = 10;
constexpr int kGroupBottomGap = 15;
constexpr int kPanelGap = 5;
// 200 pixels in all: the boxes' left margin, their width and a 10-pixel right margin.
constexpr int kGroupWidth = kBoxLeft + kBoxWidth + 10;

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* result = new QPushButton(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}
} // namespace

// The previous box is passed to TmyCheckBox to extend the chain that Next walks.
TModuleCheckBox::TModuleCheckBox(QWidget* parent, TmyCheckBox* previous, ControlledModule module)
    : TmyCheckBox(parent, previous)
    , m_module(std::move(module))
{
    setText(m_module.caption);
}

TCtrlModulesFrm::TCtrlModulesFrm(QWidget* owner, const std::vector<ControlledModule>& modules, ModuleControl& control)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_control(control)
    , m_group(new QGroupBox(QStringLiteral("Модули"), this))
    , m_selectPanel(new QWidget(this))
{
    setObjectName(QStringLiteral("CtrlModulesFrm"));
    setWindowTitle(QStringLiteral("Управление модулями"));

    TmyCheckBox* previous = nullptr;
    int bottom = 0;
    for (size_t i = 0; i < modules.size(); ++i) {
        auto* box = new TModuleCheckBox(m_group, previous, modules[i]);
        const int height = box->sizeHint().height();
        // Box i is placed one row below its index. With a height of 20, box 0 spans y 30 to 49 and
        // box 1 spans y 50 to 69.
        box->setGeometry(kBoxLeft, kBoxTop + int(i + 1) * height, kBoxWidth, height);
        if (!m_first)
            m_first = box;
        previous = box;
        // geometry().bottom() is the last pixel row, so adding 1 gives the next free y. After
        // those two boxes, bottom is 70 and the group is 85 high.
        bottom = box->geometry().bottom() + 1;
    }
    // With no modules, bottom stays 0 and the group is only kGroupBottomGap high.
    m_group->setFixedSize(kGroupWidth, bottom + kGroupBottomGap);

    auto* selectLayout = new QHBoxLayout(m_selectPanel);
    selectLayout->setContentsMargins(0, 0, 0, 0);
    auto* all = button(QStringLiteral("Выбрать все"), "btnSelectAll", m_selectPanel);
    auto* none = button(QStringLiteral("Ни одного"), "btnSelectNone", m_selectPanel);
    selectLayout->addWidget(all);
    selectLayout->addWidget(none);
    connect(all, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { SelectAll(false); });

    auto* actions = new QWidget(this);
    auto* actionLayout = new QVBoxLayout(actions);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    // Each entry pairs a button's text and object name with the member function its click runs.
    const struct {
        const char* text;
        const char* name;
        void (TCtrlModulesFrm::*click)();
    } buttons[] = {{"Запустить", "btnStart", &TCtrlModulesFrm::StartClick},
                   {"Остановить", "btnStop", &TCtrlModulesFrm::StopClick},
                   {"Свернуть", "btnMinimise", &TCtrlModulesFrm::MinimiseClick},
                   {"Развернуть", "btnRestore", &TCtrlModulesFrm::RestoreClick}};
    for (const auto& b : buttons) {
        // The texts are narrow UTF-8 literals, so they are converted explicitly.
        auto* pushButton = button(QString::fromUtf8(b.text), b.name, actions);
        actionLayout->addWidget(pushButton);
        connect(pushButton, &QPushButton::clicked, this, b.click);
    }
    actionLayout->addStretch();

    auto* left = new QVBoxLayout;
    left->setSpacing(kPanelGap);
    left->addWidget(m_group);
    left->addWidget(m_selectPanel);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(actions);
    // SetFixedSize pins the dialog to the layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TCtrlModulesFrm::~TCtrlModulesFrm()
{
    // The box chain is released from its head here.
    FreeCheckBoxChain(m_first);
}

template<typename Action>
void TCtrlModulesFrm::forChecked(Action action)
{
    // The cast holds because every box in the chain was built in the constructor as a
    // TModuleCheckBox.
    for (TmyCheckBox* box = m_first; box; box = box->Next()) {
        if (box->isChecked())
            action(static_cast<TModuleCheckBox*>(box)->Module());
    }
}

void TCtrlModulesFrm::SelectAll(bool checked)
{
    for (TmyCheckBox* box = m_first; box; box = box->Next())
        box->setChecked(checked);
}

void TCtrlModulesFrm::StartClick()
{
    // Start takes the whole module record; the other actions take only its id.
    forChecked([this](const ControlledModule& module) { m_control.Start(module); });
}

void TCtrlModulesFrm::StopClick()
{
    forChecked([this](const ControlledModule& module) { m_control.Stop(module.id); });
}

void TCtrlModulesFrm::MinimiseClick()
{
    forChecked([this](const ControlledModule& module) { m_control.Minimise(module.id); });
}

void TCtrlModulesFrm::RestoreClick()
{
    forChecked([this](const ControlledModule& module) { m_control.Restore(module.id); });
}

} // namespace workstation
