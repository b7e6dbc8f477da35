/*
 * Builds the subscriber card dialog, fills it from a packet, and keeps one card alive through
 * SubscriberCardWindow. Fill first clears the card. It then asks the Sources callbacks for the
 * barcode vendor and the pay-type replacement, and passes the packet to ReadSubscriberCard. The
 * resulting fields, grid rows, pay codes and count go into the widgets and members that the
 * accessors expose. Grid row 0 holds the headings from setHeadings until a fill overwrites it, and
 * Clear blanks only the rows below it. SubscriberCardWindow makes the card on demand and makes a
 * new one once the old one is destroyed, because its QPointer then reads null.
 */
#include "workstation/core/modulescripts/widgets/tfrmfullinfo.h"

#include "platform/uiservice.h"
#include "platform/widgets/programwindows.h"
#include "workstation/core/money/moneytext.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace workstation {

namespace {

// One pixel width per grid column, in column order; the array size is tied to the column count so
// the two cannot drift apart.
constexpr int kColumnWidths[subscribercard::kColumns] = {120, 70, 69, 66, 96};
// Row 0 for the headings plus one empty vendor row before the first fill.
constexpr int kInitialRows = 2;

// Every subscriber field is made here, so each gets its object name and the platform's read-only
// setup in the same way.
QLineEdit* readOnlyEdit(const QString& objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    platform::setReadOnlyField(*edit);
    return edit;
}

} // namespace

TfrmFullInfo::TfrmFullInfo(platform::UiService& ui, Sources sources, QWidget* owner)
    : QDialog(owner)
    , m_ui(ui)
    , m_sources(std::move(sources))
    , m_ePhone(readOnlyEdit(QStringLiteral("ePhone")))
    , m_eAccount(readOnlyEdit(QStringLiteral("eAccount")))
    , m_eType(readOnlyEdit(QStringLiteral("eType")))
    , m_eAdres(readOnlyEdit(QStringLiteral("eAdres")))
    , m_eName(readOnlyEdit(QStringLiteral("eName")))
    , m_sgVendors(new QTableWidget(kInitialRows, subscribercard::kColumns))
    , m_cbPrintCheck(new QCheckBox(QStringLiteral("Печать чека")))
    , m_ceAbonCash(new QLineEdit)
    , m_bPay(new QPushButton(QStringLiteral("&Оплатить")))
    , m_bClose(new QPushButton(QStringLiteral("&Отмена")))
{
    setObjectName(QStringLiteral("frmFullInfo"));
    setWindowTitle(QStringLiteral("Карточка абонента"));
    // No border icons: the card is closed by its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* subscriber = new QGroupBox(QStringLiteral("Информация по абоненту"));
    auto* fields = new QFormLayout(subscriber);
    fields->addRow(QStringLiteral("Телефон"), m_ePhone);
    fields->addRow(QStringLiteral("Лицевой счет"), m_eAccount);
    fields->addRow(QStringLiteral("Тип"), m_eType);
    fields->addRow(QStringLiteral("Адрес"), m_eAdres);
    fields->addRow(QStringLiteral("Имя"), m_eName);

    auto* vendors = new QGroupBox(QStringLiteral("Информация по поставщикам услуг"));
    m_sgVendors->setObjectName(QStringLiteral("sgVendors"));
    m_sgVendors->horizontalHeader()->hide();
    m_sgVendors->verticalHeader()->hide();
    m_sgVendors->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sgVendors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < subscribercard::kColumns; ++column)
        m_sgVendors->setColumnWidth(column, kColumnWidths[column]);
    m_sgVendors->setMinimumWidth(440);
    (new QVBoxLayout(vendors))->addWidget(m_sgVendors);

    auto* action = new QGroupBox(QStringLiteral("Действие"));
    m_cbPrintCheck->setObjectName(QStringLiteral("cbPrintCheck"));
    // Receipt printing is on unless the operator unticks it.
    m_cbPrintCheck->setChecked(true);
    m_ceAbonCash->setObjectName(QStringLiteral("ceAbonCash"));
    m_bPay->setObjectName(QStringLiteral("bPay"));
    m_bClose->setObjectName(QStringLiteral("bClose"));
    auto* actions = new QHBoxLayout(action);
    actions->addWidget(m_cbPrintCheck);
    actions->addWidget(m_ceAbonCash);
    actions->addWidget(m_bPay);
    actions->addWidget(m_bClose);
    connect(m_bPay, &QPushButton::clicked, this, &TfrmFullInfo::bPayClick);
    // "Оплатить" accepts only after the amount check in bPayClick, while "Отмена" rejects at once.
    connect(m_bClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subscriber);
    layout->addWidget(vendors);
    layout->addWidget(action);
    // Headings go into row 0 of the grid; Clear leaves that row alone and Fill replaces it with
    // card.rows[0].
    setHeadings();
    // The screen can be null before the dialog is shown; in that case Qt chooses the position.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmFullInfo::bPayClick()
{
    // Only the check is done here; the amount in kopecks is not kept, so readers after OK go back
    // to the AbonCash text.
    const AmountReading cash = ReadAmount(m_ceAbonCash->text());
    if (!cash.ok()) {
        m_ui.messageBox(QStringLiteral("Ошибка"), AmountProblemText(QStringLiteral("Сумма"), cash.problem),
                        platform::MsgIcon::Error, platform::MsgOk);
        // Focus returns to the amount so the operator can correct it; the dialog stays open
        // because accept is not reached.
        m_ceAbonCash->setFocus();
        return;
    }
    accept();
}

void TfrmFullInfo::setHeadings()
{
    const SubscriberCardData::Row headings = SubscriberCardHeadings();
    for (int column = 0; column < subscribercard::kColumns; ++column)
        m_sgVendors->setItem(0, column, new QTableWidgetItem(headings[size_t(column)]));
}

// Takes the column first, then the row. A cell with no item gives an empty string.
QString TfrmFullInfo::Cell(int column, int row) const
{
    const QTableWidgetItem* item = m_sgVendors->item(row, column);
    return item ? item->text() : QString();
}

int TfrmFullInfo::PayCode(int row) const
{
    // A negative row or a row past the stored pay codes gives 0 instead of indexing out of range.
    return row >= 0 && size_t(row) < m_payCodes.size() ? m_payCodes[size_t(row)] : 0;
}

void TfrmFullInfo::Clear()
{
    m_count = 0;
    m_payCodes.clear();
    m_ceAbonCash->clear();
    m_eAccount->clear();
    m_eType->clear();
    m_ePhone->clear();
    // Starts at row 1 so the headings stay; the row count itself is left as it was until Fill sets
    // it.
    for (int row = 1; row < m_sgVendors->rowCount(); ++row)
        for (int column = 0; column < subscribercard::kColumns; ++column)
            m_sgVendors->setItem(row, column, new QTableWidgetItem);
}

void TfrmFullInfo::Fill(const unsigned char* packet, int length)
{
    Clear();
    // A missing callback counts as vendor 0 and an empty replacement text.
    const int vendor = m_sources.barcodeVendor ? m_sources.barcodeVendor() : 0;
    const QString replace = m_sources.payTypeReplace ? m_sources.payTypeReplace() : QString();
    const SubscriberCardData card = ReadSubscriberCard(packet, length, vendor, replace);
    m_eAccount->setText(card.account);
    m_eType->setText(card.type);
    m_ePhone->setText(card.phone);
    m_eAdres->setText(card.address);
    m_eName->setText(card.name);
    // The grid is resized to exactly the parsed rows, starting at row 0, so rows left over from a
    // longer earlier card disappear.
    m_sgVendors->setRowCount(int(card.rows.size()));
    for (size_t row = 0; row < card.rows.size(); ++row)
        for (int column = 0; column < subscribercard::kColumns; ++column)
            m_sgVendors->setItem(int(row), column, new QTableWidgetItem(card.rows[row][size_t(column)]));
    m_payCodes = card.payCodes;
    m_count = card.count;
    m_ceAbonCash->setText(card.cash);
}

SubscriberCardWindow::SubscriberCardWindow(platform::UiService& ui, TfrmFullInfo::Sources sources, QWidget* owner)
    : m_ui(ui)
    , m_sources(std::move(sources))
    , m_owner(owner)
{
}

// The owner is recorded on every call, even when a live card already exists and is kept.
void SubscriberCardWindow::Create(QWidget* owner)
{
    m_owner = owner;
    // m_card is a QPointer, so it is null once the card has been destroyed, and only then is a new
    // one made.
    if (m_card)
        return;
    if (m_owner) {
        // With an owner window the card is a Qt child, and the owner destroys it.
        m_card = new TfrmFullInfo(m_ui, m_sources, m_owner);
        return;
    }
    // Without an owner nothing else would delete the card, so m_ownCard owns it; assigning here
    // also destroys any earlier owned card.
    m_ownCard = std::make_unique<TfrmFullInfo>(m_ui, m_sources);
    m_card = m_ownCard.get();
}

void SubscriberCardWindow::Fill(const unsigned char* packet, int length)
{
    // Makes sure a card exists under the last known owner before filling it.
    Create(m_owner);
    m_card->Fill(packet, length);
}

} // namespace workstation
