/*
 * Shows the count and sum of the chosen payments and works out the change from the cash typed in.
 * The constructor lays out four label and field rows inside a bevel at fixed design coordinates,
 * and `record()` captures each control's design geometry and font. On every resize `FormResize`
 * passes those records to `ScaledGeometry` and `ScaledFontSize` with the ratio of the current size
 * to the design size. `ceCashChange` recomputes the change on each edit of the cash field. The
 * window's placement is read from the settings file when the dialog is built, and written once by
 * whichever of `closeEvent` or `done` runs first.
 */
#include "workstation/payments/widgets/tfrmcalculator.h"

#include "platform/widgets/programwindows.h"

#include "workstation/core/forms/formsettings.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/core/settings/extinifile.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace workstation {

namespace {

// Design coordinates in pixels for the 223x192 design size. Row n's field starts at kFirstTop +
// n*kRowStep, so the four rows sit at 12, 42, 72 and 102.
constexpr int kLabelLeft = 6;
constexpr int kFieldLeft = 120;
constexpr int kFieldWidth = 93;
constexpr int kLabelWidth = 112;
constexpr int kRowHeight = 21;
constexpr int kFirstTop = 12;
constexpr int kRowStep = 30;

// Builds the count, sum and change fields. They are kept out of the focus chain, so only the cash
// field and the close button can take focus.
QLineEdit* readOnlyField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    platform::setReadOnlyField(*field);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight);
    return field;
}

} // namespace

// The member initialisers create every control before the body positions them. The figures' sum is
// kept in kopecks for the change calculation.
TfrmCalculator::TfrmCalculator(FormServices& forms, const CalculatorFigures& figures, QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_sumKopecks(figures.sum)
    , m_cash(new QLineEdit(this))
    , m_count(readOnlyField(this, QStringLiteral("edCount")))
    , m_sum(readOnlyField(this, QStringLiteral("ceSumma")))
    , m_change(readOnlyField(this, QStringLiteral("ceChange")))
    , m_bevel(new QFrame(this))
    , m_close(new QPushButton(QStringLiteral("Закрыть"), this))
{
    setObjectName(QStringLiteral("frmCalculator"));
    setWindowTitle(QStringLiteral("Сумма платежей"));
    m_cash->setObjectName(QStringLiteral("ceCash"));
    m_cash->setAlignment(Qt::AlignRight);
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setDefault(true);
    m_close->setAutoDefault(false);
    m_bevel->setObjectName(QStringLiteral("Bevel1"));
    m_bevel->setFrameShape(QFrame::Box);
    m_bevel->setFrameShadow(QFrame::Sunken);
    // Puts the bevel at the bottom of the stacking order, so its box frame is drawn behind the
    // rows.
    m_bevel->lower();

    const QString captions[]
        = {QStringLiteral("Наличные"), QStringLiteral("Кол-во платежей"), QStringLiteral("Общая сумма"), QStringLiteral("Сдача")};
    QLineEdit* fields[] = {m_cash, m_count, m_sum, m_change};
    // The bevel is inset 4 pixels on each side and reaches just below the fourth row: 12 + 4*30 =
    // 132 pixels high.
    m_bevel->setGeometry(4, 4, kDesignWidth - 8, kFirstTop + 4 * kRowStep);
    // All flags are off, so `ScaledGeometry` gets the bevel without left, top or font scaling.
    record(m_bevel, false, false, false);
    for (int row = 0; row < 4; ++row) {
        auto* label = new QLabel(captions[row], this);
        const int top = kFirstTop + row * kRowStep;
        // Each label starts 3 pixels lower than its field and is 6 pixels shorter (15 against 21),
        // which centres the caption on the field.
        label->setGeometry(kLabelLeft, top + 3, kLabelWidth, kRowHeight - 6);
        fields[row]->setGeometry(kFieldLeft, top, kFieldWidth, kRowHeight);
        // The first row keeps its top; the others move down with the window.
        record(label, false, row != 0, true);
        // Fields scale their left edge with the width; labels keep theirs at kLabelLeft.
        record(fields[row], true, row != 0, true);
    }
    // A 75x25 button, centred: (223 - 75) / 2 = 74 from the left, and 144 from the top, which is
    // 12 pixels below the bevel.
    m_close->setGeometry((kDesignWidth - 75) / 2, kFirstTop + 4 * kRowStep + 12, 75, 25);
    record(m_close, true, true, false);
    setTabOrder(m_cash, m_close);

    m_count->setText(QString::number(figures.count));
    m_sum->setText(formatRoublesGrouped(figures.sum));
    connect(m_cash, &QLineEdit::textChanged, this, &TfrmCalculator::ceCashChange);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Run once here so the change field holds a value before anything is typed.
    ceCashChange();

    resize(kDesignWidth, kDesignHeight);
    // The height may shrink to 158, below the 192 design height. The scale ratios then drop below
    // 1.
    setMinimumSize(kDesignWidth, kMinimumHeight);
    if (TExtIniFile* file = SettingsFile()) {
        // With a settings file, the window is first put in the maximized state. Then the stored
        // Left, Top, Width and Height are applied; each one that is missing falls back to the
        // current geometry.
        setWindowState(windowState() | Qt::WindowMaximized);
        const QString section = SettingsSection();
        const QRect now = geometry();
        setGeometry(file->ReadInteger(section, QStringLiteral("Left"), now.left()),
                    file->ReadInteger(section, QStringLiteral("Top"), now.top()),
                    file->ReadInteger(section, QStringLiteral("Width"), now.width()),
                    file->ReadInteger(section, QStringLiteral("Height"), now.height()));
    }
}

void TfrmCalculator::record(QWidget* widget, bool scaleLeft, bool scaleTop, bool scaleFont)
{
    // Captures the geometry and point size at the moment of the call, so it must run after the
    // widget's `setGeometry`.
    m_design.push_back({widget, ScaledControl{widget->geometry(), widget->font().pointSizeF(), scaleLeft, scaleTop, scaleFont}});
}

void TfrmCalculator::ceCashChange()
{
    const auto cash = CalculatorCash(m_cash->text());
    // Cash that cannot be read shows a change of 0. Otherwise the change is cash minus sum. For
    // example, cash 200000 against a sum of 125050 gives 74950. Short cash gives a negative
    // result.
    m_change->setText(formatRoublesGrouped(cash ? *cash - m_sumKopecks : 0));
}

void TfrmCalculator::FormResize()
{
    // Ratios against the design size: at 446x384 both are 2.0.
    const float widthRatio = float(width()) / float(kDesignWidth);
    const float heightRatio = float(height()) / float(kDesignHeight);
    for (auto& [widget, design] : m_design) {
        widget->setGeometry(ScaledGeometry(design, widthRatio, heightRatio));
        // `pointSizeF` is -1 for a pixel-sized font, so such controls keep their font.
        if (design.scaleFont && design.fontSize > 0) {
            QFont font = widget->font();
            // Clamped to at least 1 point, because Qt ignores point sizes of zero or below.
            font.setPointSizeF(std::max(1.0, ScaledFontSize(design, widthRatio, heightRatio)));
            widget->setFont(font);
        }
    }
}

void TfrmCalculator::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmCalculator::keyPressEvent(QKeyEvent* event)
{
    // Enter that reaches the dialog moves focus on instead of pressing the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape goes through the close button, so a disabled button blocks it. In either case the
        // key is consumed.
        if (m_close->isEnabled())
            m_close->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmCalculator::savePlacement()
{
    // `closeEvent` and `done` can both run for one closing. The flag is never cleared, so one
    // dialog object writes its placement at most once.
    if (m_saved)
        return;
    m_saved = true;
    if (TExtIniFile* file = SettingsFile()) {
        const QString section = SettingsSection();
        const QRect now = geometry();
        // Not written, the window only opens where it was before, as any window's placement.
        SettingsWrites writes(*file);
        writes.Integer(section, QStringLiteral("Top"), now.top());
        writes.Integer(section, QStringLiteral("Left"), now.left());
        writes.Integer(section, QStringLiteral("Width"), now.width());
        writes.Integer(section, QStringLiteral("Height"), now.height());
    }
}

void TfrmCalculator::closeEvent(QCloseEvent* event)
{
    savePlacement();
    QDialog::closeEvent(event);
}

void TfrmCalculator::done(int result)
{
    savePlacement();
    QDialog::done(result);
}

} // namespace workstation
