#include "platform/widgets/othermodal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
namespace {

// How often a waiting pop-up looks at the desktop again.
constexpr int kRecheckMs = 1000;
constexpr char kWaitingProperty[] = "waitingForOtherModal";
constexpr char kPopUpProperty[] = "unaskedPopUp";
// Room left between two pop-ups for the title bar a window manager adds.
constexpr int kPopUpGap = 32;

struct ReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template<class T>
using Reply = std::unique_ptr<T, ReplyFree>;

// The names asked for at once, so the look costs one round trip, not one per name.
template<std::size_t N>
std::array<xcb_atom_t, N> atoms(xcb_connection_t* connection, const std::array<const char*, N>& names)
{
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] = xcb_intern_atom(connection, 1, uint16_t(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> found{};
    for (std::size_t i = 0; i < N; ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        found[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    return found;
}

std::vector<uint32_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    constexpr uint32_t kMostValues = 64;
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, kMostValues), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

bool isOwnWindow(xcb_window_t window)
{
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top->internalWinId() == window)
            return true;
    }
    return false;
}

// Under a modal dialog of this program (its settings, say) a pop-up would show,
// covering its fields, yet take no click. While such a dialog is up the pop-up
// belongs to it (its transient parent), which a modal dialog never blocks, and
// to its own window again once the dialog is gone. Pop-ups stay modeless, so
// two of them never block each other.
void matchOwnModal(QWidget& popUp)
{
    QWindow* window = popUp.windowHandle();
    if (!window)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* owner = nullptr;
    if (modal && modal != &popUp)
        owner = modal->windowHandle();
    else if (popUp.parentWidget())
        owner = popUp.parentWidget()->window()->windowHandle();
    if (window->transientParent() != owner)
        window->setTransientParent(owner);
}

// A pop-up coming while another is up goes beside it, below or else to its right,
// within the screen: the one underneath would hide its question.
void placeApartFromOtherPopUps(QWidget& popUp)
{
    const QScreen* screen = popUp.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect place = popUp.frameGeometry();
    for (int moved = 0; moved < 8; ++moved) {
        const QWidget* covered = nullptr;
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            if (other != &popUp && other->isVisible() && other->property(kPopUpProperty).toBool()
                && other->frameGeometry().adjusted(0, -kPopUpGap, 0, kPopUpGap).intersects(place)) {
                covered = other;
                break;
            }
        }
        if (!covered)
            break;
        const QRect other = covered->frameGeometry();
        if (other.bottom() + kPopUpGap + place.height() <= area.bottom())
            place.moveTop(other.bottom() + kPopUpGap);
        else if (other.right() + kPopUpGap + place.width() <= area.right())
            place.moveLeft(other.right() + kPopUpGap);
        else
            place.moveTop(qMax(area.top(), other.top() - kPopUpGap - place.height()));
    }
    popUp.move(place.topLeft());
}

} // namespace

bool windowManagerRuns()
{
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const xcb_screen_t* screen = connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
    if (!screen)
        return false;
    // The manager's check window names itself too; a stale root property of one
    // that has gone does not.
    const auto [check] = atoms<1>(connection, {"_NET_SUPPORTING_WM_CHECK"});
    const std::vector<uint32_t> named = property(connection, screen->root, check, XCB_ATOM_WINDOW);
    if (named.empty() || named.front() == XCB_WINDOW_NONE)
        return false;
    const std::vector<uint32_t> itself = property(connection, named.front(), check, XCB_ATOM_WINDOW);
    return !itself.empty() && itself.front() == named.front();
}

bool otherProgramModalActive()
{
    // The active window is one of ours: nothing to ask the X server.
    if (QGuiApplication::focusWindow())
        return false;
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    const auto [activeWindow, state, modal]
        = atoms<3>(connection, {"_NET_ACTIVE_WINDOW", "_NET_WM_STATE", "_NET_WM_STATE_MODAL"});
    const std::vector<uint32_t> active = property(connection, screen->root, activeWindow, XCB_ATOM_WINDOW);
    if (active.empty() || active.front() == XCB_WINDOW_NONE || isOwnWindow(active.front()))
        return false;
    // The active window or one it belongs to (a wait window over a payment window):
    // a modal dialog anywhere up that line counts.
    constexpr int kOwnersLooked = 8;
    xcb_window_t window = active.front();
    for (int step = 0; step < kOwnersLooked && window != XCB_WINDOW_NONE; ++step) {
        for (uint32_t value : property(connection, window, state, XCB_ATOM_ATOM)) {
            if (value == modal)
                return true;
        }
        const std::vector<uint32_t> owner = property(connection, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
        window = owner.empty() ? xcb_window_t(XCB_WINDOW_NONE) : owner.front();
    }
    return false;
}

namespace {

// A pop-up already up when another program's modal dialog comes steps behind it:
// off the top layer and to the bottom, and back on top once the dialog is gone.
class StepBehindOtherModal final : public QObject {
public:
    StepBehindOtherModal(QWidget& popUp, std::function<bool()> otherModalActive)
        : QObject(&popUp)
        , m_popUp(popUp)
        , m_otherModalActive(std::move(otherModalActive))
    {
        // Whole seconds: the looks of all pop-ups share one wake-up.
        m_timer.setTimerType(Qt::VeryCoarseTimer);
        m_timer.setInterval(kRecheckMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start();
    }

    static StepBehindOtherModal* of(QWidget& popUp)
    {
        // No meta-object of its own: a typed child search would take any child.
        for (QObject* child : popUp.children()) {
            if (auto* watch = dynamic_cast<StepBehindOtherModal*>(child))
                return watch;
        }
        return nullptr;
    }
    void restart() { m_timer.start(); }

private:
    void check()
    {
        if (!m_popUp.isVisible() || !m_popUp.windowHandle()) {
            m_timer.stop();
            m_behind = false;
            return;
        }
        matchOwnModal(m_popUp);
        QWindow* window = m_popUp.windowHandle();
        const bool other = m_otherModalActive();
        if (other && !m_behind) {
            window->setFlag(Qt::WindowStaysOnTopHint, false);
            m_popUp.lower();
            m_behind = true;
        } else if (!other && m_behind) {
            window->setFlag(Qt::WindowStaysOnTopHint, m_popUp.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            m_popUp.raise();
            m_behind = false;
        }
    }

    QWidget& m_popUp;
    const std::function<bool()> m_otherModalActive;
    QTimer m_timer;
    bool m_behind = false;
};

} // namespace

void showWhenNoOtherModal(QWidget& popUp, std::function<bool()> otherModalActive)
{
    if (!otherModalActive()) {
        popUp.setProperty(kWaitingProperty, false);
        const bool alreadyShown = popUp.isVisible();
        popUp.setProperty(kPopUpProperty, true);
        popUp.show();
        if (!alreadyShown)
            placeApartFromOtherPopUps(popUp);
        matchOwnModal(popUp);
        popUp.raise();
        // The keyboard goes with it: Enter and Escape answer the box, not the window behind.
        popUp.activateWindow();
        if (StepBehindOtherModal* watch = StepBehindOtherModal::of(popUp))
            watch->restart();
        else
            new StepBehindOtherModal(popUp, std::move(otherModalActive));
        return;
    }
    // One wait at a time: a second request while waiting changes nothing.
    if (popUp.property(kWaitingProperty).toBool())
        return;
    popUp.setProperty(kWaitingProperty, true);
    QPointer<QWidget> waiting(&popUp);
    QTimer::singleShot(kRecheckMs, Qt::VeryCoarseTimer, &popUp, [waiting, otherModalActive = std::move(otherModalActive)] {
        if (!waiting || !waiting->property(kWaitingProperty).toBool())
            return;
        waiting->setProperty(kWaitingProperty, false);
        showWhenNoOtherModal(*waiting, otherModalActive);
    });
}

} // namespace platform
