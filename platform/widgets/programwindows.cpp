#include "platform/widgets/programwindows.h"

#include "platform/programlocale.h"
#include "platform/widgets/othermodal.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

namespace platform {
namespace {

// How long a window manager may take to frame a window it has just mapped.
constexpr int kWindowManagerAnswerMs = 300;

// Qt takes a label's text (a box's, a tooltip's) for rich text when it starts like
// markup, and then reads the image or style sheet the markup names from the disk
// by that name: a link followed, a FIFO waited on for ever, a device read until
// memory runs out. Outside text (a server's message quoting a name, a value, a
// telegram) must neither make a program read a file nor show as other than it is,
// and no label of these programs is meant as markup: each is plain text once
// polished, before it is first laid out or shown, unless its code chose a format.
class PlainLabels final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto* label = qobject_cast<QLabel*>(object); label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        return false;
    }
};

// Qt places a dialog over its parent by guessing the frame of a window manager
// (10 x 40 pixels when none tells it): under a bare X server the dialog lands off
// centre. Once shown, with its size final, it is put centred over its owner, on
// every show, unless its code has placed it meanwhile (a pop-up beside another).
class OwnerCentring final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* dialog = qobject_cast<QDialog*>(object);
        // A dialog its code has placed (WA_Moved) stays where it was put.
        if (!dialog || !dialog->isWindow() || !dialog->parentWidget() || dialog->testAttribute(Qt::WA_Moved))
            return false;
        QPointer<QDialog> shown(dialog);
        QMetaObject::invokeMethod(
            dialog,
            [shown] {
                if (!shown || !shown->isVisible() || !shown->parentWidget() || shown->testAttribute(Qt::WA_Moved))
                    return;
                centreOver(*shown, shown->parentWidget()->window());
                shown->setAttribute(Qt::WA_Moved, false); // placed again on the next show
            },
            Qt::QueuedConnection);
        return false;
    }
};

// Hands a non-modal window back to the desktop when the modal dialog it was shown
// over goes, before the dialog can take it along.
class ModalOwnerWatch final : public QObject {
public:
    ModalOwnerWatch(QWidget& window, QWidget& modal)
        : QObject(&window)
        , m_window(&window)
        , m_modal(&modal)
    {
        modal.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_modal && (event->type() == QEvent::Hide || event->type() == QEvent::Close) && m_window
            && m_window->parentWidget() == m_modal) {
            m_modal->removeEventFilter(this);
            QWidget* window = m_window;
            const QPoint at = window->pos();
            const bool shown = window->isVisible();
            window->setParent(nullptr, window->windowFlags());
            window->move(at);
            if (shown)
                window->show();
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_modal;
};

} // namespace

void showNonModal(QWidget& window)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != &window && window.parentWidget() != modal) {
        // A window of the modal dialog's is the only kind that dialog does not block.
        window.setParent(modal, window.windowFlags());
        new ModalOwnerWatch(window, *modal);
    }
    window.show();
}

GuiProgram::GuiProgram(const QString& applicationName, ProgramLanguage language)
    : m_previousName(QCoreApplication::applicationName())
    , m_previousPoolThreads(QThreadPool::globalInstance()->maxThreadCount())
{
    QCoreApplication::setApplicationName(applicationName);
    // Painting splits a tall fill (a group box's frame, a panel) over the global
    // pool's threads: at a window's first paint that started seven or eight of them,
    // more work than the fill itself. The programs give the pool no other work.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // An explicitly empty display name: with none set, some platforms append the
    // application name to every caption ("Caption — Name").
    QGuiApplication::setApplicationDisplayName(QString());
    useProgramLocale();
    if (language == ProgramLanguage::English) {
        // Qt's texts are English: no translation is loaded.
        QLocale english(QLocale::English, QLocale::UnitedStates);
        english.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale::setDefault(english);
    } else if (qApp) {
        // Qt's own texts (Yes/No/Cancel, the file dialogs) in the program's language;
        // Debian ships the Russian ones in qt6-translations-l10n.
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(programLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator.get());
            m_translator = std::move(translator);
        }
    }
    if (qApp) {
        m_centring = std::make_unique<OwnerCentring>();
        qApp->installEventFilter(m_centring.get());
        m_plainLabels = std::make_unique<PlainLabels>();
        qApp->installEventFilter(m_plainLabels.get());
    }
}

GuiProgram::~GuiProgram()
{
    QLocale::setDefault(m_previousLocale);
    QCoreApplication::setApplicationName(m_previousName);
    QThreadPool::globalInstance()->setMaxThreadCount(m_previousPoolThreads);
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    if (m_centring && qApp)
        qApp->removeEventFilter(m_centring.get());
    if (m_plainLabels && qApp)
        qApp->removeEventFilter(m_plainLabels.get());
}

QWidget* ownerWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* anyWindow = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip)
            continue;
        if (qobject_cast<QMainWindow*>(widget))
            return widget;
        if (!anyWindow)
            anyWindow = widget;
    }
    return anyWindow;
}

void centreOver(QWidget& window, const QWidget* owner)
{
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    const QScreen* screen = owner ? owner->screen() : window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect over = owner ? owner->frameGeometry() : area;
    // move() places the frame; before the first show the frame is the client area.
    const QSize size = window.frameGeometry().size();
    QPoint topLeft = over.center() - QPoint(size.width() / 2, size.height() / 2);
    topLeft.setX(qBound(area.left(), topLeft.x(), qMax(area.left(), area.right() + 1 - size.width())));
    topLeft.setY(qBound(area.top(), topLeft.y(), qMax(area.top(), area.bottom() + 1 - size.height())));
    window.move(topLeft);
}

void paintShown(QWidget& window)
{
    QWindow* handle = window.windowHandle();
    if (!handle || !window.isVisible() || window.isMinimized())
        return;
    if (handle->isExposed()) {
        window.repaint();
        return;
    }
    // The first exposure paints the window; the loop ends once it has.
    class ExposeWait final : public QObject {
    public:
        explicit ExposeWait(QEventLoop& loop)
            : m_loop(loop)
        {
        }
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Expose && static_cast<QWindow*>(object)->isExposed())
                m_loop.quit();
            return false;
        }

    private:
        QEventLoop& m_loop;
    };
    QEventLoop loop;
    ExposeWait wait(loop);
    handle->installEventFilter(&wait);
    QTimer::singleShot(kWindowManagerAnswerMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    handle->removeEventFilter(&wait);
}

void showPlaced(QWidget& window, bool maximised)
{
    const QScreen* screen = window.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // A normal size that fills the free area (kept from a larger screen, or from a
    // desktop without frames) would put the frame's lower edge, status bar and
    // all, below the screen once the window manager adds its title.
    if (!maximised && area.isValid() && (window.width() >= area.width() || window.height() >= area.height()))
        maximised = true;
    QPointer<QWidget> shown(&window);
    if (!maximised) {
        window.showNormal();
        // Once framed, a window whose frame leaves the free area is moved into it.
        QTimer::singleShot(kWindowManagerAnswerMs, &window, [shown, area] {
            if (!shown || !shown->isVisible() || shown->isMaximized() || area.contains(shown->frameGeometry()))
                return;
            const QRect frame = shown->frameGeometry();
            shown->move(qBound(area.left(), frame.left(), qMax(area.left(), area.right() + 1 - frame.width())),
                        qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() + 1 - frame.height())));
        });
        return;
    }
    const QSize normalSize = window.frameGeometry().size();
    window.showMaximized();
    // A window manager maximises the window in its own time, however long that takes
    // on a busy machine: a size set meanwhile would be taken as the window's own and
    // framed below its title, cut at the screen's edge.
    if (windowManagerRuns())
        return;
    // Without one (a bare X server) nothing does: when the window still has its normal
    // size after a while, it takes the screen's free area itself, keeping its
    // maximised state and its normal geometry (for restoring and the saved placement).
    QTimer::singleShot(kWindowManagerAnswerMs, &window, [shown, normalSize] {
        if (!shown || !shown->isVisible() || !(shown->windowState() & Qt::WindowMaximized))
            return;
        const QScreen* shownOn = shown->screen();
        QWindow* handle = shown->windowHandle();
        if (!shownOn || !handle || shown->frameGeometry().size() != normalSize)
            return;
        const QRect frame = shown->frameGeometry();
        const QRect client = shown->geometry();
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                               frame.bottom() - client.bottom());
        // Through the native window: the widget's own setGeometry() would end the
        // maximised state.
        handle->setGeometry(shownOn->availableGeometry().marginsRemoved(margins));
    });
}

void keepOnScreen(QWidget& window)
{
    QRect placed = window.geometry();
    const QScreen* screen = QGuiApplication::screenAt(placed.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!window.isWindow() || !screen)
        return;
    const QRect area = screen->availableGeometry();
    placed.setSize(placed.size().boundedTo(area.size()).expandedTo(window.minimumSize()));
    placed.moveTo(qBound(area.left(), placed.left(), qMax(area.left(), area.right() + 1 - placed.width())),
                  qBound(area.top(), placed.top(), qMax(area.top(), area.bottom() + 1 - placed.height())));
    if (placed != window.geometry())
        window.setGeometry(placed);
}

void setReadOnlyField(QLineEdit& field, bool readOnly)
{
    field.setReadOnly(readOnly);
    QPalette palette = field.palette();
    const QPalette standard = QApplication::palette(&field);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Base,
                         readOnly ? standard.color(group, QPalette::Window) : standard.color(group, QPalette::Base));
    field.setPalette(palette);
}

void setTextColour(QPalette& palette, const QColor& colour)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, colour);
    }
}

} // namespace platform
