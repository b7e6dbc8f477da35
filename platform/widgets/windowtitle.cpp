#include "platform/widgets/windowtitle.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>

#include <algorithm>

namespace platform {
namespace {

// The frame around the title: the window's icon and up to three buttons with
// their gaps, and the margins of the title (measured on the desktop's themes).
constexpr int kFrameAroundTitle = 110;

// The bold caption font is a face of its own to load, at a window's first show.
// Measured in the regular face the program has loaded already, a title with room
// to spare even were bold a third wider needs no measuring in bold.
bool clearlyWideEnough(const QWidget& window)
{
    constexpr int kBoldWidening = 4; // bold as 4/3 of regular, beyond common faces
    const int regular = QFontMetrics(QApplication::font()).horizontalAdvance(shownTitle(window));
    return window.minimumWidth() >= regular * kBoldWidening / 3 + kFrameAroundTitle;
}

// A window manager cuts a title wider than the room its frame leaves
// ("Загруз…актор"): a window about to show is made at least as wide as its title.
class TitleFitter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QEvent::Type kind = event->type();
        if (kind != QEvent::Polish && kind != QEvent::Show && kind != QEvent::WindowStateChange)
            return false;
        auto* window = qobject_cast<QWidget*>(object);
        // Message boxes size themselves at every show; the UI service widens those.
        if (!window || !window->isWindow() || qobject_cast<QMessageBox*>(window)
            || window->windowFlags().testFlag(Qt::FramelessWindowHint))
            return false;
        // A plain window without a title of its own is a container, not a window
        // the operator reads a title on.
        if (window->windowTitle().isEmpty() && !qobject_cast<QDialog*>(window))
            return false;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
            return false;
        // A maximised window's frame is as wide as the screen: its caption, measured
        // in a bold font of its own to load, waits until the window leaves that state.
        if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            return false;
        if (clearlyWideEnough(*window))
            return false;
        const int room = titleRoom(*window);
        if (window->minimumWidth() >= room)
            return false;
        // The layout's own least width stays the least: a title never narrows it.
        const int least = window->layout() ? window->layout()->totalMinimumSize().width() : 0;
        window->setMaximumWidth(std::max(window->maximumWidth(), room));
        window->setMinimumWidth(std::max(room, least));
        if (window->width() < room)
            window->resize(room, window->height());
        return false;
    }
};

} // namespace

QString shownTitle(const QWidget& window)
{
    if (!window.windowTitle().isEmpty())
        return window.windowTitle();
    // A window without a title of its own is shown with the program's display
    // name, or its name when the display name is set empty.
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

int titleRoom(const QWidget& window)
{
    QFont caption = QApplication::font();
    caption.setBold(true);
    return QFontMetrics(caption).horizontalAdvance(shownTitle(window)) + kFrameAroundTitle;
}

TitleFitting::TitleFitting()
{
    if (!qApp)
        return;
    m_filter = std::make_unique<TitleFitter>();
    qApp->installEventFilter(m_filter.get());
}

TitleFitting::~TitleFitting()
{
    if (m_filter && qApp)
        qApp->removeEventFilter(m_filter.get());
}

} // namespace platform
