// The payment window's controls and their events.
#include "workstation/payments/widgets/tformpayin.h"

#include "platform/widgets/numericedits.h"

#include "workstation/payments/widgets/tformpayinlayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace workstation {

using namespace payinlayout;

namespace {

// Builds the read-only, right-aligned edits that only show money: the sum, the amount after
// discount, VAT, the amount to pay and the change. The cash edit is built separately because the
// operator types into it.
QLineEdit* moneyEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// The price grid's cells: button-face background, window text from the cell's
// left edge, centred vertically, wrapped onto as many lines as the row holds (a
// long addressee is shown whole).
class PriceCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints each cell in full itself rather than through the style, so every cell gets the same
    // background and text colours whatever its selection or state. save and restore keep this
    // cell's pen and font from carrying over to the next cell painted with the same painter.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, palette.color(QPalette::Active, QPalette::Button));
        painter->setPen(palette.color(QPalette::Active, QPalette::WindowText));
        painter->setFont(option.font);
        painter->drawText(option.rect, kPriceCellFlags, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

// Row order is fixed: sum, then the discount check box with its field, then VAT, then the amount
// to pay. Each visible row moves `top` down by its height plus kSummsGap. With the after-discount
// row hidden, as it is when built, and three rows of height h, the panel ends at kSummsGap + 3·(h
// + kSummsGap).
void TFormPay_In::Panel_SummsLayout()
{
    const std::pair<QWidget*, QWidget*> rows[]
        = {{m_cuSumm, m_lblSumm}, {m_edAfterSkidka, m_cbSkidka}, {m_edNNDS, m_lblNNDS}, {m_edForPay, m_lblForPay}};
    int top = kSummsGap;
    for (const auto& [field, label] : rows) {
        // isVisibleTo judges visibility against the panel alone, so the layout works before the
        // window itself is shown.
        const bool shown = field->isVisibleTo(m_summsPanel);
        // The VAT label would otherwise sit over the next line.
        if (label == m_lblNNDS)
            label->setVisible(shown);
        // A hidden row takes no space, and its label keeps its old position.
        if (!shown)
            continue;
        label->move(kSummsLabelLeft, top);
        field->move(kSummsFieldLeft, top);
        // The height is fixed from the size hint before it is read below, so `top` uses the edit's
        // real height even before any layout has run.
        field->setFixedHeight(field->sizeHint().height());
        top += field->height() + kSummsGap;
    }
    // The panel ends one gap below the last visible row.
    m_summsPanel->setFixedHeight(top);
}

void TFormPay_In::buildControls()
{
    // The panels are stacked top to bottom: main parameters, prices, sums, sources, then the
    // reason line and the buttons.
    auto* layout = new QVBoxLayout(this);

    m_mainParams = new QWidget(this);
    m_mainParams->setObjectName(QStringLiteral("Panel_MainParams"));
    auto* params = new QFormLayout(m_mainParams);
    m_client = new QComboBox(m_mainParams);
    m_client->setObjectName(QStringLiteral("Client"));
    m_lblClient = new QLabel(QStringLiteral("Клиент"), m_mainParams);
    params->addRow(m_lblClient, m_client);
    m_phone = new QLineEdit(m_mainParams);
    m_phone->setObjectName(QStringLiteral("Phone"));
    m_lblPhone = new QLabel(QStringLiteral("Телефон"), m_mainParams);
    params->addRow(m_lblPhone, m_phone);
    m_account = new QLineEdit(m_mainParams);
    m_account->setObjectName(QStringLiteral("Account"));
    m_lblAccount = new QLabel(QStringLiteral("Лицевой счет"), m_mainParams);
    params->addRow(m_lblAccount, m_account);
    // Phone and account take digits only when typed.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    m_phone->setValidator(new QRegularExpressionValidator(digits, m_phone));
    m_account->setValidator(new QRegularExpressionValidator(digits, m_account));
    m_attribute = new QLineEdit(m_mainParams);
    m_attribute->setObjectName(QStringLiteral("Attribute"));
    // Both typed text and text set from code are cut to 16 characters.
    m_attribute->setMaxLength(16);
    m_lblCardNum = new QLabel(QStringLiteral("Номер карты"), m_mainParams);
    params->addRow(m_lblCardNum, m_attribute);
    m_dates = new QWidget(m_mainParams);
    m_dates->setObjectName(QStringLiteral("P_Date"));
    auto* dates = new QHBoxLayout(m_dates);
    dates->setContentsMargins(0, 0, 0, 0);
    m_startDate = new platform::DateEdit(m_dates);
    m_startDate->setObjectName(QStringLiteral("Start_Date"));
    m_endDate = new platform::DateEdit(m_dates);
    m_endDate->setObjectName(QStringLiteral("End_Date"));
    // Both dates share one display format and open a calendar popup.
    for (QDateEdit* date : {m_startDate, m_endDate}) {
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        date->setCalendarPopup(true);
    }
    dates->addWidget(new QLabel(QStringLiteral("С"), m_dates));
    dates->addWidget(m_startDate);
    dates->addWidget(new QLabel(QStringLiteral("ПО"), m_dates));
    dates->addWidget(m_endDate);
    params->addRow(m_dates);
    m_lblPrice = new QLabel(m_mainParams);
    m_lblPrice->setObjectName(QStringLiteral("lblPrice"));
    params->addRow(m_lblPrice);
    layout->addWidget(m_mainParams);

    m_pricesPanel = new QWidget(this);
    m_pricesPanel->setObjectName(QStringLiteral("Panel_Prices"));
    m_lblSumma = new QLabel(QStringLiteral("Цена"), m_pricesPanel);
    m_lblSumma->setObjectName(QStringLiteral("lblSumma"));
    m_lblSumma->move(kPriceLeft, 4);
    m_lblCost = new QLabel(QStringLiteral("Стоимость"), m_pricesPanel);
    m_lblCost->setObjectName(QStringLiteral("lblCost"));
    m_lblCost->move(kPriceCostLeft, 4);
    // The grid starts with no rows and two columns. It is read-only, takes no focus, is disabled
    // and hidden, so it never enters the tab order or takes clicks.
    m_grid = new QTableWidget(0, 2, m_pricesPanel);
    m_grid->setObjectName(QStringLiteral("StringGrid"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setFocusPolicy(Qt::NoFocus);
    // The grid owns the delegate and frees it with itself.
    m_grid->setItemDelegate(new PriceCellDelegate(m_grid));
    m_grid->setEnabled(false);
    m_grid->hide();
    // The panel stays at least kPriceTop high even while the grid is hidden.
    m_pricesPanel->setMinimumHeight(kPriceTop);
    // The cost edits end at kPriceRight: the panel holds them whole.
    m_pricesPanel->setMinimumWidth(kPriceRight + kPriceLeft);
    layout->addWidget(m_pricesPanel);

    m_summsPanel = new QWidget(this);
    m_summsPanel->setObjectName(QStringLiteral("Panel_Summs"));
    m_cuSumm = moneyEdit(m_summsPanel, QStringLiteral("cuSumm"));
    m_lblSumm = new QLabel(QStringLiteral("Сумма"), m_summsPanel);
    m_lblSumm->setObjectName(QStringLiteral("lblSumm"));
    m_cbSkidka = new QCheckBox(QStringLiteral("Со скидкой"), m_summsPanel);
    m_cbSkidka->setObjectName(QStringLiteral("cbSkidka"));
    m_edAfterSkidka = moneyEdit(m_summsPanel, QStringLiteral("edAfterSkidka"));
    m_edNNDS = moneyEdit(m_summsPanel, QStringLiteral("edNNDS"));
    m_lblNNDS = new QLabel(QStringLiteral("НДС"), m_summsPanel);
    m_lblNNDS->setObjectName(QStringLiteral("lblNNDS"));
    m_edForPay = moneyEdit(m_summsPanel, QStringLiteral("edForPay"));
    m_lblForPay = new QLabel(QStringLiteral("К оплате"), m_summsPanel);
    m_lblForPay->setObjectName(QStringLiteral("lblForPay"));
    // All four sum fields share one width, so they line up under kSummsFieldLeft.
    for (QWidget* field : {m_cuSumm, m_edAfterSkidka, m_edNNDS, m_edForPay})
        field->setFixedWidth(kSummsFieldWidth);
    // The discount row starts hidden, so the first Panel_SummsLayout leaves out its space.
    m_cbSkidka->hide();
    m_edAfterSkidka->hide();
    m_summsPanel->setMinimumWidth(kSummsFieldLeft + kSummsFieldWidth + kSummsGap);
    // Sum fields are placed by absolute moves, not by a layout. Their positions hold only for the
    // visibility at the time of this call.
    Panel_SummsLayout();
    layout->addWidget(m_summsPanel);

    m_sourcesPanel = new QWidget(this);
    m_sourcesPanel->setObjectName(QStringLiteral("Panel_Sources"));
    auto* sources = new QGridLayout(m_sourcesPanel);
    m_source = new QComboBox(m_sourcesPanel);
    m_source->setObjectName(QStringLiteral("Source"));
    m_sourceNumber = new QComboBox(m_sourcesPanel);
    m_sourceNumber->setObjectName(QStringLiteral("SourceNumber"));
    m_lSourceNumber = new QLabel(QStringLiteral("Номер источника"), m_sourcesPanel);
    m_lSourceNumber->setObjectName(QStringLiteral("LSourceNumber"));
    m_edNal = new QLineEdit(m_sourcesPanel);
    m_edNal->setObjectName(QStringLiteral("edNal"));
    m_edNal->setAlignment(Qt::AlignRight);
    // Change is shown only, while the cash edit above takes typing.
    m_edChange = moneyEdit(m_sourcesPanel, QStringLiteral("edChange"));
    sources->addWidget(new QLabel(QStringLiteral("Источник"), m_sourcesPanel), 0, 0);
    sources->addWidget(m_source, 0, 1);
    sources->addWidget(m_lSourceNumber, 1, 0);
    sources->addWidget(m_sourceNumber, 1, 1);
    sources->addWidget(new QLabel(QStringLiteral("Наличные"), m_sourcesPanel), 2, 0);
    sources->addWidget(m_edNal, 2, 1);
    sources->addWidget(new QLabel(QStringLiteral("Сдача"), m_sourcesPanel), 3, 0);
    sources->addWidget(m_edChange, 3, 1);
    // The source-number row stays hidden until SourceSelect shows it for the balance source.
    m_lSourceNumber->hide();
    m_sourceNumber->hide();
    layout->addWidget(m_sourcesPanel);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("Panel_Buttons"));
    auto* row = new QHBoxLayout(buttons);
    m_printCheck = new QCheckBox(QStringLiteral("Печать чека"), buttons);
    m_printCheck->setObjectName(QStringLiteral("CB_PrintCheck"));
    m_btnOK = new QPushButton(QStringLiteral("Выполнить"), buttons);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    // With auto-default off, Enter in a field does not click either button. Keys are left to the
    // window's own key handling.
    m_btnOK->setAutoDefault(false);
    m_btnCancel = new QPushButton(QStringLiteral("Отменить"), buttons);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setAutoDefault(false);
    row->addWidget(m_printCheck);
    row->addStretch();
    row->addWidget(m_btnOK);
    row->addWidget(m_btnCancel);
    // The reason line has its place whether it says something or not: a reason
    // that appears moves nothing, so the next click lands where it was aimed.
    m_lblReason = new QLabel(this);
    m_lblReason->setObjectName(QStringLiteral("lblReason"));
    m_lblReason->setStyleSheet(QStringLiteral("color: #b00000"));
    m_lblReason->setWordWrap(true);
    // An ignored horizontal policy makes a long reason wrap inside the window instead of widening
    // it.
    m_lblReason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The height is fixed to kReasonLines lines of the label's own font.
    m_lblReason->setFixedHeight(kReasonLines * m_lblReason->fontMetrics().lineSpacing());
    layout->addWidget(m_lblReason);
    layout->addWidget(buttons);

    connect(m_btnOK, &QPushButton::clicked, this, &TFormPay_In::btnOKClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires when code or a script sets the text, not only when the operator
    // types.
    connect(m_attribute, &QLineEdit::textChanged, this, [this] { AttributeChange(); });
    // Cash typed is read as it is typed, with its change and its reason.
    connect(m_edNal, &QLineEdit::textEdited, this, [this] { CheckEnableOK(); });
    connect(m_phone, &QLineEdit::textChanged, this, [this] { checkToNext(m_phone); });
    connect(m_account, &QLineEdit::textChanged, this, [this] { checkToNext(m_account); });
    // currentIndexChanged fires for changes made from code too. setClientType blocks it when it
    // clears the selection.
    connect(m_client, &QComboBox::currentIndexChanged, this, [this] { ClientChanged(); });
    // activated fires only for the operator's choice. Setting the index from code, as
    // LoadPaySources does, needs an explicit SourceSelect call.
    connect(m_source, &QComboBox::activated, this, [this] { SourceSelect(); });
    connect(m_sourceNumber, &QComboBox::activated, this, [this] { SourceNumberSelect(); });
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer is only set up here. SourceSelect starts it for the balance source.
    m_timer1->setInterval(m_services.balancePoll);
    connect(m_timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Toggling the discount recomputes the change before the OK check, so the check sees the new
    // amounts.
    connect(m_cbSkidka, &QCheckBox::toggled, this, [this] {
        UpdateChange();
        CheckEnableOK();
    });
    // These controls pass their events through this window's eventFilter first. That is where
    // leaving a field is caught.
    for (QWidget* watched : {static_cast<QWidget*>(m_phone), static_cast<QWidget*>(m_account), static_cast<QWidget*>(m_attribute),
                             static_cast<QWidget*>(m_client), static_cast<QWidget*>(m_edNal), static_cast<QWidget*>(m_source),
                             static_cast<QWidget*>(m_sourceNumber), static_cast<QWidget*>(m_endDate)})
        watched->installEventFilter(this);

    // The first callback is for a chosen nominal and the second for a typed cost. Either one is
    // passed to the price list only when there is one, then the change and the OK state are
    // recomputed.
    m_pricePanel = std::make_unique<PricePanelWidget>(
        m_pricesPanel,
        [this](int tag) {
            if (m_priceList)
                m_priceList->NominalChosen(tag);
            UpdateChange();
            CheckEnableOK();
        },
        [this](int tag) {
            if (m_priceList)
                m_priceList->CostTyped(tag);
            UpdateChange();
            CheckEnableOK();
        });
    m_sumField = std::make_unique<LineEditField>(m_cuSumm);
    m_discountBox = std::make_unique<CheckBoxDiscount>(m_cbSkidka);
    m_afterDiscountField = std::make_unique<LineEditField>(m_edAfterSkidka);
    m_ndsField = std::make_unique<LineEditField>(m_edNNDS);
    m_toPayField = std::make_unique<LineEditField>(m_edForPay);
    m_summaLabel = std::make_unique<WidgetLabel>(m_lblSumma);
}

// Only enables or disables the widget. `enabled` true leaves it usable.
void TFormPay_In::setGreyed(QWidget* widget, bool enabled)
{
    widget->setEnabled(enabled);
}

} // namespace workstation
