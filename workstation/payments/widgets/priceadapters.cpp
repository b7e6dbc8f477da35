/*
 * Backs the price list's abstract controls with Qt widgets. For each line the panel creates a
 * nominal combo and a cost edit, named by the line's tag, and routes their user events to the
 * nominal-chosen and cost-typed callbacks with that tag. Each line control is wrapped in an object
 * that hides the widget and schedules its deletion when the wrapper is destroyed. The other
 * adapters pass calls straight to one widget, and the messages adapter shows errors in a message
 * box.
 */
#include "workstation/payments/widgets/priceadapters.h"

#include "platform/uiservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace workstation {

namespace {

// A line's control goes with its line; the panel still owns it until then.
void dispose(QWidget* widget)
{
    if (!widget)
        return;
    // Hidden at once so the line disappears now; deleted later so events already queued for it
    // still find it.
    widget->hide();
    widget->deleteLater();
}

class ComboNominalList : public PriceNominalList {
public:
    explicit ComboNominalList(QComboBox* combo)
        : m_combo(combo)
    {
    }
    ~ComboNominalList() override { dispose(m_combo); }
    void addItem(const QString& text) override { m_combo->addItem(text); }
    int currentIndex() const override { return m_combo->currentIndex(); }
    void setCurrentIndex(int index) override { m_combo->setCurrentIndex(index); }
    void setEnabled(bool enabled) override { m_combo->setEnabled(enabled); }
    int height() const override { return m_combo->height(); }

private:
    // Guarded, so a combo the panel has already freed reads as null and is not disposed again.
    QPointer<QComboBox> m_combo;
};

class LineCostEdit : public PriceCostEdit {
public:
    explicit LineCostEdit(QLineEdit* edit)
        : m_edit(edit)
    {
    }
    ~LineCostEdit() override { dispose(m_edit); }
    QString text() const override { return m_edit->text(); }
    void setText(const QString& text) override { m_edit->setText(text); }
    bool hasFocus() const override { return m_edit->hasFocus(); }
    void setEnabled(bool enabled) override { m_edit->setEnabled(enabled); }

private:
    QPointer<QLineEdit> m_edit;
};

// Every nominal combo gets this fixed height, whatever height the caller asks for.
constexpr int kLineHeight = 23;

// Leaving a cost edit reads it once more, so that it shows the amount taken.
class LeaveFilter : public QObject {
public:
    LeaveFilter(QObject* parent, std::function<void()> left)
        : QObject(parent)
        , m_left(std::move(left))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_left();
        // The event still passes on, so the edit loses focus as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_left;
};

} // namespace

PricePanelWidget::PricePanelWidget(QWidget* panel, LineEvent nominalChosen, LineEvent costTyped)
    : m_panel(panel)
    , m_nominalChosen(std::move(nominalChosen))
    , m_costTyped(std::move(costTyped))
{
}

std::unique_ptr<PriceNominalList> PricePanelWidget::createNominalList(int left, int top, int width, int, int tag)
{
    auto* combo = new QComboBox(m_panel);
    combo->setObjectName(QStringLiteral("Nominal%1").arg(tag));
    combo->setGeometry(left, top, width, kLineHeight);
    combo->show();
    // activated fires only on the user's choice, so setting the index from code raises no event.
    QObject::connect(combo, &QComboBox::activated, m_panel, [this, tag] { m_nominalChosen(tag); });
    return std::make_unique<ComboNominalList>(combo);
}

std::unique_ptr<PriceCostEdit> PricePanelWidget::createCostEdit(int left, int top, int width, int height, int, int tag)
{
    auto* edit = new QLineEdit(m_panel);
    edit->setObjectName(QStringLiteral("Cost%1").arg(tag));
    edit->setGeometry(left, top, width, height);
    edit->show();
    // The filter is a child of the edit and is destroyed with it.
    edit->installEventFilter(new LeaveFilter(edit, [this, tag] { m_costTyped(tag); }));
    // A comma typed in a price is taken as the decimal point.
    QObject::connect(edit, &QLineEdit::textEdited, m_panel, [this, edit, tag](const QString& text) {
        if (text.contains(u',')) {
            // setText moves the cursor to the end, so it is restored; the replacement keeps the
            // length, so typing 12,5 gives 12.5 with the cursor still after the 5.
            const int cursor = edit->cursorPosition();
            edit->setText(QString(text).replace(u',', u'.'));
            edit->setCursorPosition(cursor);
        }
        // Runs on every edit, comma or not.
        m_costTyped(tag);
    });
    return std::make_unique<LineCostEdit>(edit);
}

void PricePanelWidget::setHeight(int height)
{
    m_panel->setFixedHeight(height);
}

void LineEditField::setText(const QString& text)
{
    m_edit->setText(text);
}
void LineEditField::setVisible(bool visible)
{
    m_edit->setVisible(visible);
}

bool CheckBoxDiscount::isChecked() const
{
    return m_box->isChecked();
}
void CheckBoxDiscount::setChecked(bool checked)
{
    m_box->setChecked(checked);
}
void CheckBoxDiscount::setVisible(bool visible)
{
    m_box->setVisible(visible);
}
void CheckBoxDiscount::setCaption(const QString& caption)
{
    m_box->setText(caption);
}

void WidgetLabel::setEnabled(bool enabled)
{
    m_label->setEnabled(enabled);
}

void BoxMessages::showError(const QString& message, const QString& caption)
{
    m_ui.messageBox(caption, message, platform::MsgIcon::Error, platform::MsgOk);
}

} // namespace workstation
