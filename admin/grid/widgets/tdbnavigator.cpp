/*
 * Builds a row of ten tool buttons that move through, change and refresh the dataset behind a data
 * source, and enables each one according to that dataset's state. A click runs the matching
 * dataset call, reports any thrown Exception in a message box, and then re-checks which buttons
 * are enabled. The private Link also re-checks them whenever the dataset's activity, contents or
 * editing state changes.
 */
#include "admin/grid/widgets/tdbnavigator.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dataset/dataset.h"
#include "platform/uiservice.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace quarim {

using namespace mysqlaccess;

// Passes all three link notifications to UpdateEnabling, so the buttons follow the dataset without
// polling.
class TDBNavigator::Link final : public TDataLink {
public:
    explicit Link(TDBNavigator& nav)
        : m_nav(nav)
    {
    }

protected:
    void ActiveChanged() override { m_nav.UpdateEnabling(); }
    void DataSetChanged() override { m_nav.UpdateEnabling(); }
    void EditingChanged() override { m_nav.UpdateEnabling(); }

private:
    TDBNavigator& m_nav;
};

TDBNavigator::TDBNavigator(platform::UiService& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_link(std::make_unique<Link>(*this))
{
    setObjectName(QStringLiteral("dbNav"));
    // Both tables are indexed by the Button enum, so they must keep its order and hold exactly
    // kCount entries.
    static const char* const glyphs[kCount] = {"|<", "<", ">", ">|", "+", "-", "^", "\u2713", "x", "\u21bb"};
    static const char* const hints[kCount] = {"First record",  "Prior record", "Next record", "Last record", "Insert record",
                                              "Delete record", "Edit record",  "Post edit",   "Cancel edit", "Refresh data"};
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kCount; ++i) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromUtf8(glyphs[i]));
        button->setToolTip(QString::fromLatin1(hints[i]));
        button->setAutoRaise(true);
        // The captured index is turned back into its Button, so button i runs the action at
        // position i of the enum.
        connect(button, &QToolButton::clicked, this, [this, i] { Click(Button(i)); });
        layout->addWidget(button);
        m_buttons[size_t(i)] = button;
    }
    // No source is linked yet, so this call disables every button.
    UpdateEnabling();
}

TDBNavigator::~TDBNavigator()
{
    m_link->SetDataSource(nullptr);
}

void TDBNavigator::SetDataSource(TDataSource* source)
{
    m_link->SetDataSource(source);
    // Enabling is re-checked at once for the new source, even when that source is null.
    UpdateEnabling();
}

void TDBNavigator::Click(Button button)
{
    TDataSet* ds = m_link->DataSet();
    // With no dataset, or an inactive one, a click does nothing, not even an enabling update.
    if (!ds || !ds->Active())
        return;
    try {
        switch (button) {
        case nbFirst:
            ds->First();
            break;
        case nbPrior:
            ds->Prior();
            break;
        case nbNext:
            ds->Next();
            break;
        case nbLast:
            ds->Last();
            break;
        case nbInsert:
            ds->Insert();
            break;
        case nbDelete:
            // The delete runs only on an explicit Yes; No is the default button.
            if (m_ui.messageBox(QStringLiteral("Confirm"), QStringLiteral("Delete record?"), platform::MsgIcon::Question,
                                platform::MsgYes | platform::MsgNo, platform::MsgNo)
                == platform::MsgYes)
                ds->Delete();
            break;
        case nbEdit:
            ds->Edit();
            break;
        case nbPost:
            ds->Post();
            break;
        case nbCancel:
            ds->Cancel();
            break;
        case nbRefresh:
            ds->Refresh();
            break;
        default:
            break;
        }
    } catch (const Exception& e) {
        m_ui.messageBox(QStringLiteral("Error"), e.message(), platform::MsgIcon::Error);
    }
    // This runs whether or not the call threw.
    UpdateEnabling();
}

void TDBNavigator::UpdateEnabling()
{
    TDataSet* ds = m_link->DataSet();
    const bool active = ds && ds->Active();
    // For example, a dataset in dsEdit gives browse false and editing true, so only Post and
    // Cancel are enabled.
    const bool browse = active && ds->State() == dsBrowse;
    const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
    const bool canModify = active && ds->CanModify();
    // The && short-circuits, so ds is only dereferenced when it is non-null and active.
    m_buttons[nbFirst]->setEnabled(browse && !ds->Bof());
    m_buttons[nbPrior]->setEnabled(browse && !ds->Bof());
    m_buttons[nbNext]->setEnabled(browse && !ds->Eof());
    m_buttons[nbLast]->setEnabled(browse && !ds->Eof());
    m_buttons[nbInsert]->setEnabled(canModify && browse);
    m_buttons[nbDelete]->setEnabled(canModify && browse && !ds->IsEmpty());
    m_buttons[nbEdit]->setEnabled(canModify && browse && !ds->IsEmpty());
    m_buttons[nbPost]->setEnabled(editing);
    m_buttons[nbCancel]->setEnabled(editing);
    m_buttons[nbRefresh]->setEnabled(browse);
}

} // namespace quarim
