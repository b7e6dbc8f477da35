/*
 * Builds two modal Qt dialogs. TForm_Counters shows the centre's counters as zero-padded labels
 * beside spin boxes for this side's input and output counts, and Ask returns the edited pair only
 * when the dialog is accepted. TForm_AutoKSS gathers the fields of an AutoKssRequest in one row of
 * edits, combo boxes and a date, and keeps the last request in m_request, so each Ask starts from
 * what was last entered. Both use the okCancel row, whose buttons accept or reject the dialog.
 */
#include "link/shell/widgets/counterforms.h"

#include "link/shell/engine/programvalues.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vorlink {
namespace {

// Maximum characters for the index and channel edits, the channel part after the slash, and the
// number edit.
constexpr int kIndexLength = 6;
constexpr int kChannelSubLength = 2;
constexpr int kCounterLength = 4;

// OK is the default button, so Enter accepts; the row is returned unparented and is owned by the
// dialog once added to its layout.
QHBoxLayout* okCancel(QDialog* dialog, const QString& ok, const QString& cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* okButton = new QPushButton(ok);
    okButton->setObjectName(QStringLiteral("Button_Ok"));
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(cancel);
    cancelButton->setObjectName(QStringLiteral("Button_Cancel"));
    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    return row;
}

// Range is 0 to kMaxCounter without wrapping, so the up arrow stops at the top.
QSpinBox* counterBox(const QString& name)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(0, kMaxCounter);
    box->setWrapping(false);
    // Only the arrows change it: no typed value out of range.
    if (auto* text = box->findChild<QLineEdit*>())
        text->setReadOnly(true);
    return box;
}

QLineEdit* limitedEdit(const QString& name, int length)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMaxLength(length);
    return edit;
}

} // namespace

// Child widgets are made without a parent; the layout installed on the dialog below takes
// ownership of them.
TForm_Counters::TForm_Counters(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_centreIn(new QLabel)
    , m_centreOut(new QLabel)
    , m_in(counterBox(QStringLiteral("Edit_OP_In")))
    , m_out(counterBox(QStringLiteral("Edit_OP_Out")))
{
    setObjectName(QStringLiteral("Form_Counters"));
    setWindowTitle(QString::fromLatin1(kDefaultTitle));
    m_centreIn->setObjectName(QStringLiteral("Label_Qmvr_In"));
    m_centreOut->setObjectName(QStringLiteral("Label_Qmvr_Out"));
    m_centreIn->setStyleSheet(QStringLiteral("color: white; background: grey"));
    m_centreOut->setStyleSheet(QStringLiteral("color: yellow; background: grey"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ЦКС")), 0, 0);
    grid->addWidget(m_centreIn, 0, 1);
    grid->addWidget(m_centreOut, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("КОМПЬЮТЕР")), 1, 0);
    // What the centre received stands above what this side sent, and so on.
    grid->addWidget(m_out, 1, 1);
    grid->addWidget(m_in, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Счетчики суточного обмена")));
    layout->addLayout(grid);
    layout->addLayout(okCancel(this, QStringLiteral("Применить"), QStringLiteral("Отменить")));
    // With the fixed-size hint in the flags, this keeps the dialog from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Centre values are padded to three digits: 7 shows as 007, 1234 shows in full. The spin boxes
// clamp the given numbers to 0..kMaxCounter, and a rejected or closed dialog returns nothing.
std::optional<TForm_Counters::Values> TForm_Counters::Ask(int centreIn, int centreOut, int numberInput, int numberOutput)
{
    m_centreIn->setText(QStringLiteral("%1").arg(centreIn, 3, 10, QChar(u'0')));
    m_centreOut->setText(QStringLiteral("%1").arg(centreOut, 3, 10, QChar(u'0')));
    m_in->setValue(numberInput);
    m_out->setValue(numberOutput);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return Values{m_in->value(), m_out->value()};
}

// Index and channel both allow kIndexLength characters.
TForm_AutoKSS::TForm_AutoKSS(QWidget* parent)
    : QDialog(parent)
    , m_index(limitedEdit(QStringLiteral("TntEdit_Index"), kIndexLength))
    , m_journalKind(new QComboBox)
    , m_direction(new QComboBox)
    , m_channel(limitedEdit(QStringLiteral("TntEdit_Channel"), kIndexLength))
    , m_channelSub(limitedEdit(QStringLiteral("TntEdit_ChannelS"), kChannelSubLength))
    , m_number(limitedEdit(QStringLiteral("TntEdit_N"), kCounterLength))
    , m_date(new QDateEdit)
{
    setObjectName(QStringLiteral("Form_AutoKSS"));
    setWindowTitle(QStringLiteral("Запрос АВТО КСС"));
    m_journalKind->setObjectName(QStringLiteral("TntComboBox_JC"));
    // show selects by text, so a journalKind or direction that matches no item leaves the
    // selection as it was.
    m_journalKind->addItems({QStringLiteral("ЖРН"), QStringLiteral("КОП")});
    m_direction->setObjectName(QStringLiteral("TntComboBox_IO"));
    m_direction->addItems({QStringLiteral("ИСХ"), QStringLiteral("ВХ")});
    m_date->setObjectName(QStringLiteral("TntDateTimePicker"));
    m_date->setDisplayFormat(QStringLiteral("dd.MM"));
    // Set once, when the form is made at start: after midnight it keeps the start date.
    m_request.date = QDate::currentDate();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("С")));
    row->addWidget(m_index);
    row->addWidget(m_journalKind);
    row->addWidget(m_direction);
    row->addWidget(m_channel);
    row->addWidget(new QLabel(QStringLiteral("/")));
    row->addWidget(m_channelSub);
    row->addWidget(m_number);
    row->addWidget(m_date);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(okCancel(this, QStringLiteral("Запрос"), QStringLiteral("Отменить")));
    // Fills the widgets from the default request holding that date.
    show(m_request);
}

void TForm_AutoKSS::show(const AutoKssRequest& request)
{
    m_index->setText(request.index);
    m_journalKind->setCurrentText(request.journalKind);
    m_direction->setCurrentText(request.direction);
    m_channel->setText(request.channel);
    m_channelSub->setText(request.channelSub);
    m_number->setText(request.number);
    m_date->setDate(request.date);
}

// Takes each field as entered; nothing is checked here.
AutoKssRequest TForm_AutoKSS::read() const
{
    AutoKssRequest request;
    request.index = m_index->text();
    request.journalKind = m_journalKind->currentText();
    request.direction = m_direction->currentText();
    request.channel = m_channel->text();
    request.channelSub = m_channelSub->text();
    request.number = m_number->text();
    request.date = m_date->date();
    return request;
}

// The form's current contents become the base, adjusted by AutoKssRequest::ResetIndex with
// editorIndex, and are shown. They are read again after the dialog closes, even when cancelled, so
// the next Ask starts from those edits; only acceptance returns the request.
std::optional<AutoKssRequest> TForm_AutoKSS::Ask(const QString& editorIndex)
{
    m_request = read();
    m_request.ResetIndex(editorIndex);
    show(m_request);
    const bool accepted = exec() == QDialog::Accepted;
    m_request = read();
    if (!accepted)
        return std::nullopt;
    return m_request;
}

} // namespace vorlink
