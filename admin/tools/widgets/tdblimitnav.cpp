/*
 * A panel of six controls: four tool buttons for paging and two line edits for page number and
 * page size. Every paging rule lives in LimitNavState. A Link to the data source turns dataset
 * events into ActiveChanged and DataChanged. These hand the link's active flag and record count to
 * the state and enable each control by its Enabling result. Buttons call Navigate, and the edits
 * report their text through EditDone. The state calls back through OnValuesShown to refresh the
 * edits. m_focused tracks the slot used for arrow-key movement, and resizing lays the visible
 * controls out across the width.
 */
#include "admin/tools/widgets/tdblimitnav.h"

#include "mysqlaccess/dataset/dataset.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace quarim {

// Forwards the data link's notifications to the panel. Changes to the dataset and changes to
// editing both recompute the enabling.
class TDBLimitNav::Link final : public mysqlaccess::TDataLink {
public:
    explicit Link(TDBLimitNav& nav)
        : m_nav(nav)
    {
    }

protected:
    void ActiveChanged() override { m_nav.ActiveChanged(); }
    void DataSetChanged() override { m_nav.DataChanged(); }
    void EditingChanged() override { m_nav.DataChanged(); }

private:
    TDBLimitNav& m_nav;
};

namespace {

constexpr int kPanelWidth = 241;
constexpr int kPanelHeight = 25;
// Entries are null at the page-number and page-size positions. Those slots become line edits and
// never read a glyph.
const char* const kGlyphs[kNavControlCount] = {"|<", "<", nullptr, nullptr, ">", ">>"};

} // namespace

const QStringList& TDBLimitNav::DefaultHints()
{
    // Indexed by slot in applyHints, so the list keeps one entry per control, in slot order.
    static const QStringList hints = {QStringLiteral("First page"), QStringLiteral("Prior page"), QStringLiteral("Page number"),
                                      QStringLiteral("Page size"),  QStringLiteral("Next page"),  QStringLiteral("Fetch all")};
    return hints;
}

TDBLimitNav::TDBLimitNav(QWidget* parent)
    : QWidget(parent)
    , m_link(std::make_unique<Link>(*this))
{
    // Every control starts visible.
    m_visible.set();
    setObjectName(QStringLiteral("LimitNav"));
    for (int slot = 0; slot < kNavControlCount; ++slot) {
        const auto index = TNavigateExBtn(slot);
        if (slot == nbPageNumber || slot == nbPageSize) {
            auto* edit = new QLineEdit(this);
            edit->setProperty("Tag", slot);
            edit->installEventFilter(this);
            // On Return both returnPressed and editingFinished are emitted, so EditDone can be
            // reached twice with the same text.
            connect(edit, &QLineEdit::returnPressed, this, [this, index] { editDone(index); });
            connect(edit, &QLineEdit::editingFinished, this, [this, index] { editDone(index); });
            m_controls[size_t(slot)] = edit;
        } else {
            auto* button = new QToolButton(this);
            button->setText(QString::fromLatin1(kGlyphs[slot]));
            button->setAutoRaise(true);
            // The buttons never take focus, so the pressed handler below records the slot that
            // arrow keys start from.
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QToolButton::pressed, this, [this, slot] { m_focused = slot; });
            connect(button, &QToolButton::clicked, this, [this, index] { m_state.Navigate(index); });
            m_controls[size_t(slot)] = button;
        }
        // Provisional geometry of kNavMinWidth per slot, replaced by adjustControls on every
        // resize.
        m_controls[size_t(slot)]->setGeometry(slot * kNavMinWidth, 0, kNavMinWidth, kNavMinHeight);
    }
    static const char* const names[kNavControlCount]
        = {"nbFirstPage", "nbPriorPage", "nbPageNumber", "nbPageSize", "nbNextPage", "nbFetchAll"};
    for (int slot = 0; slot < kNavControlCount; ++slot)
        m_controls[size_t(slot)]->setObjectName(QString::fromLatin1(names[slot]));
    // The state calls this whenever its page values are to be shown. showValues then also
    // refreshes the enabling.
    m_state.OnValuesShown = [this] { showValues(); };
    applyHints();
    showValues();
    resize(kPanelWidth, kPanelHeight);
    SetFlat(false);
    // With no data source yet, this sets the initial enabling from an inactive link.
    ActiveChanged();
}

TDBLimitNav::~TDBLimitNav()
{
    // Detaches the link before the panel it calls back into is destroyed.
    m_link->SetDataSource(nullptr);
}

mysqlaccess::TDataSource* TDBLimitNav::DataSource() const
{
    return m_link->DataSource();
}

void TDBLimitNav::SetDataSource(mysqlaccess::TDataSource* source)
{
    m_link->SetDataSource(source);
    // A new source takes effect on the enabling at once, without waiting for a dataset event.
    ActiveChanged();
}

void TDBLimitNav::SetVisibleButtons(const TButtonSet& buttons)
{
    m_visible = buttons;
    for (int slot = 0; slot < kNavControlCount; ++slot)
        m_controls[size_t(slot)]->setVisible(m_visible.test(size_t(slot)));
    adjustControls();
    update();
}

void TDBLimitNav::SetFlat(bool value)
{
    m_flat = value;
    for (int slot : {nbFirstPage, nbPriorPage, nbNextPage, nbFetchAll})
        static_cast<QToolButton*>(m_controls[size_t(slot)])->setAutoRaise(true);
    // The buttons are flat from the start; Flat keeps the look they have.
}

void TDBLimitNav::SetHints(const QStringList& hints)
{
    // Hints equal to the defaults are kept as an empty list, so Hints() reports only a customised
    // set.
    m_hints = hints == DefaultHints() ? QStringList() : hints;
    applyHints();
}

void TDBLimitNav::applyHints()
{
    for (int slot = 0; slot < kNavControlCount; ++slot) {
        QString hint = DefaultHints().at(slot);
        // Each slot falls back on its own. With hints {"", "Back"}, slot 0 shows "First page",
        // slot 1 shows "Back", and slots 2 to 5 show their defaults.
        if (slot < m_hints.size() && !m_hints.at(slot).isEmpty())
            hint = m_hints.at(slot);
        m_controls[size_t(slot)]->setToolTip(hint);
    }
}

void TDBLimitNav::FocusEdit(TNavigateExBtn index)
{
    // Only the two edits can take focus. Buttons are NoFocus, so any other slot is ignored.
    if (index != nbPageNumber && index != nbPageSize)
        return;
    m_controls[size_t(index)]->setFocus();
    m_focused = index;
}

void TDBLimitNav::ActiveChanged()
{
    m_state.SetLinkActive(m_link->Active());
    DataChanged();
}

void TDBLimitNav::DataChanged()
{
    // DataChanged is also reached directly from the link, so the active flag is refreshed here
    // too.
    m_state.SetLinkActive(m_link->Active());
    mysqlaccess::TDataSet* dataSet = m_link->DataSet();
    // With no dataset, or an inactive one, the state sees zero records.
    m_state.SetRecordCount(dataSet && dataSet->Active() ? dataSet->RecordCount() : 0);
    // The panel's own enabled state takes part, so disabling the panel disables every control
    // through changeEvent.
    const NavFlags on = m_state.Enabling(isEnabled());
    for (int slot = 0; slot < kNavControlCount; ++slot)
        m_controls[size_t(slot)]->setEnabled(on[size_t(slot)]);
}

void TDBLimitNav::showValues()
{
    auto* number = static_cast<QLineEdit*>(m_controls[nbPageNumber]);
    auto* size = static_cast<QLineEdit*>(m_controls[nbPageSize]);
    // Text is replaced only when it differs, which leaves an edit already showing the value
    // untouched.
    if (number->text() != QString::number(m_state.PageNumber()))
        number->setText(QString::number(m_state.PageNumber()));
    if (size->text() != QString::number(m_state.PageSize()))
        size->setText(QString::number(m_state.PageSize()));
    DataChanged();
}

void TDBLimitNav::editDone(TNavigateExBtn slot)
{
    m_state.EditDone(slot, static_cast<QLineEdit*>(m_controls[size_t(slot)])->text());
}

void TDBLimitNav::adjustControls()
{
    // Hidden slots are left out of the layout that layoutNavControls computes for the current
    // width.
    const NavLayout layout = layoutNavControls(width(), m_visible, false);
    for (int slot = 0; slot < kNavControlCount; ++slot)
        m_controls[size_t(slot)]->setGeometry(layout.left[size_t(slot)], 0, layout.width[size_t(slot)], height());
}

void TDBLimitNav::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    adjustControls();
}

void TDBLimitNav::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Enabling or disabling the panel recomputes each control's enabling.
    if (event->type() == QEvent::EnabledChange)
        ActiveChanged();
}

void TDBLimitNav::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        const int old = m_focused;
        // Left moves by -1 and Right by +1 among the visible slots. Only the two controls involved
        // are repainted, and only if the focus actually moved.
        m_focused = nextNavFocus(m_focused, m_visible, event->key() == Qt::Key_Left ? -1 : 1);
        if (old != m_focused) {
            m_controls[size_t(old)]->update();
            m_controls[size_t(m_focused)]->update();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TDBLimitNav::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            m_focused = edit->property("Tag").toInt();
            // Queued so selectAll runs after the line edit finishes its own focus-in handling,
            // which would otherwise reset the selection.
            QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quarim
