/*
 * Builds the shell's small dialogs (an about box, an exit question, a masked access-code prompt
 * and an always-on-top error list), a shared run/cancel button row, and the check for whether
 * dialogs may be shown at all. Each dialog lays out its widgets in its constructor and wires its
 * buttons to QDialog's accept, reject or close, so callers only read what exec() returns. The
 * access prompt expects the order StartPrompts, then any number of AskCode, then EndPrompts. The
 * error window widens itself with each message and empties itself whenever it is hidden.
 */
#include "link/shell/widgets/smallforms.h"

#include "link/core/settings/settingslock.h"
#include "link/shell/engine/programvalues.h"
#include "platform/programlocale.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vorlink {
namespace {

// Side of the square about picture in pixels; the font is a third of it, so 64 gives 21-pixel
// letters by integer division.
constexpr int kPictureSize = 64;
// Room for the memo's cursor and rounding beside the longest line.
constexpr int kMessageSlack = 16;

// The about picture is drawn in code: a square filled with dark blue, with the bold text centred
// in white over the whole rectangle.
QPixmap aboutPicture()
{
    QPixmap picture(kPictureSize, kPictureSize);
    picture.fill(QColor(0, 0, 128));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(kPictureSize / 3);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("V/C"));
    return picture;
}

} // namespace

// Any non-empty UI_LOG value turns dialogs off; an unset or empty variable leaves them on.
bool interactiveUi()
{
    return qEnvironmentVariable("UI_LOG").isEmpty();
}

// Stacks the picture, a read-only memo with the title, version and build date, and an Ok button
// that accepts.
TForm_About::TForm_About(const QString& instanceTitle, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("О программе"));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(aboutPicture());
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    auto* memo = new QPlainTextEdit(this);
    memo->setReadOnly(true);
    // The build date as a Russian reader writes it; the caption keeps the compiler's form.
    const QDate built = QLocale::c().toDate(buildDate().simplified(), QStringLiteral("MMM d yyyy"));
    // simplified() folds the compiler's double space before a one-digit day, so the "d" pattern
    // still matches; if parsing still fails, the raw string is shown instead.
    const QString builtText = built.isValid() ? platform::programLocale().toString(built, QLocale::ShortFormat) : buildDate();
    memo->setPlainText(QStringLiteral("%1\nВерсия %2 от %3\nТелеграфный модуль рабочего места WinZelk.")
                           .arg(instanceTitle, QString::fromLatin1(kVersionText), builtText));
    layout->addWidget(memo);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

// "Да" accepts and "Нет" rejects, so exec() returns Accepted only for "Да"; closing the window
// also counts as rejected.
TForm_Exit::TForm_Exit(const QString& instanceTitle, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(instanceTitle);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Завершить работу программы?"), this);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Нет"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The field and buttons get fixed object names, so they can be found with findChild.
TForm_Access::TForm_Access(QWidget* parent)
    : QDialog(parent)
    , m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Access code"));
    m_edit->setObjectName(QStringLiteral("Edit_AccessCode"));
    m_edit->setMaxLength(kAccessCodeMaxLength);
    m_edit->setEchoMode(QLineEdit::Password);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button_Ok"));
    // As the default button, Ok is pressed by Enter in the field.
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Button_Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TForm_Access::StartPrompts()
{
    // Only seeds the field; AskCode's selectAll lets the first keystroke replace this "0".
    m_edit->setText(QStringLiteral("0"));
}

std::optional<QString> TForm_Access::AskCode()
{
    // Focus plus full selection means the operator types over whatever is left, whether the seeded
    // "0" or a wrong code from the previous try.
    m_edit->setFocus();
    m_edit->selectAll();
    // Cancel or closing the window gives nullopt; otherwise the text comes back as typed, which
    // may be empty.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_edit->text();
}

void TForm_Access::EndPrompts()
{
    // No code typed once is offered again by a later command.
    m_edit->clear();
}

// A separate top-level window that stays above the others; lines are not wrapped, so AddMessage
// can size the width from the longest line.
TForm_PrtWindowMessage::TForm_PrtWindowMessage(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_memo(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Ошибка"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

void TForm_PrtWindowMessage::AddMessage(const QString& text)
{
    m_memo->appendPlainText(text);
    // Wide enough for the longest message (a journal path may be long), within the screen.
    ensurePolished();
    const QFontMetrics metrics(m_memo->font());
    int widest = 0;
    // Every line of the whole memo is measured, not only the new one, so the width covers all
    // collected messages.
    for (const QString& line : m_memo->toPlainText().split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const QMargins outer = layout()->contentsMargins();
    // Everything around the text: both frame sides, both document margins, the vertical scroll bar
    // and the layout's side margins, plus the slack.
    const int frame = 2 * m_memo->frameWidth() + 2 * int(m_memo->document()->documentMargin())
        + m_memo->verticalScrollBar()->sizeHint().width() + outer.left() + outer.right() + kMessageSlack;
    // For example, a 600-pixel line with a 60-pixel frame asks for 660; on a screen 640 wide it
    // becomes 640.
    int newWidth = widest + frame;
    if (const QScreen* shown = screen())
        newWidth = std::min(newWidth, shown->availableGeometry().width());
    // Before its first showing the window has no size of its own yet.
    const QSize natural = isVisible() ? size() : sizeHint();
    // The window only ever widens, never narrows, and its height stays as it is.
    resize(std::max(natural.width(), newWidth), natural.height());
    // Raising and activating brings a new failure to the front even when the window is already
    // open.
    show();
    raise();
    activateWindow();
}

QString TForm_PrtWindowMessage::Text() const
{
    return m_memo->toPlainText();
}

void TForm_PrtWindowMessage::hideEvent(QHideEvent* event)
{
    // However it was closed, the next failure starts a fresh list.
    m_memo->clear();
    QDialog::hideEvent(event);
}

// The buttons are made without a parent and take the dialog as parent once the caller puts the
// returned row into the dialog's layout; the row itself is not owned until then.
QHBoxLayout* runCancelRow(QDialog& dialog)
{
    auto* run = new QPushButton(QStringLiteral("Выполнить"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    run->setDefault(true);
    QObject::connect(run, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(run);
    row->addWidget(cancel);
    return row;
}

} // namespace vorlink
