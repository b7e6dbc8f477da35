/*
 * Checks a top-level widget against the smallest screen the tests allow and returns one readable
 * line per problem. screenFitFaults skips windows whose size the desktop decides and works out the
 * least size from the widget and its layout. It compares that size and the current size, each with
 * kWindowFrame added, against kSmallestScreen. For a shown window it also checks that the frame
 * lies inside its screen's available area.
 */
#include "testsupport/screenfit.h"

#include <QLayout>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace testsupport {
namespace {

QString nameOf(const QWidget& window)
{
    // A QDialog with object name "prefs" and title "Settings" gives: QDialog prefs "Settings".
    QString name = QString::fromLatin1(window.metaObject()->className());
    if (!window.objectName().isEmpty())
        name += u' ' + window.objectName();
    if (!window.windowTitle().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(window.windowTitle());
    return name;
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

bool fitsTheSmallestScreen(const QSize& client)
{
    // A client area of 1000 x 700 plus the 8 x 32 frame needs 1008 x 732 of screen.
    const QSize framed = client + kWindowFrame;
    return framed.width() <= kSmallestScreen.width() && framed.height() <= kSmallestScreen.height();
}

} // namespace

QStringList screenFitFaults(const QWidget& window)
{
    QStringList faults;
    const Qt::WindowType kind = window.windowType();
    // Non-windows, pop-ups, tool tips, splash screens and maximised or full-screen windows give an
    // empty list.
    if (!window.isWindow() || kind == Qt::Popup || kind == Qt::ToolTip || kind == Qt::SplashScreen
        || (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return faults;
    const QString name = nameOf(window);
    // A layout gives the window its least size when it is laid out; until then the
    // layout itself tells it.
    QSize least = window.minimumSize();
    // A layout's minimum counts only when its constraint binds the window. expandedTo keeps the
    // larger value in each direction.
    if (const QLayout* layout = window.layout(); layout && layout->sizeConstraint() != QLayout::SetNoConstraint)
        least = least.expandedTo(layout->totalMinimumSize());
    // The opening size is checked only when the least size fits, so a window that cannot shrink
    // enough gives one fault, not two.
    if (!fitsTheSmallestScreen(least))
        faults << QStringLiteral("%1: shrinks to no less than %2, more than a %3 screen holds with a frame")
                      .arg(name, sizeText(least), sizeText(kSmallestScreen));
    // A window not yet shown or sized by its code takes its size when shown.
    if ((window.isVisible() || window.testAttribute(Qt::WA_Resized)) && fitsTheSmallestScreen(least)
        && !fitsTheSmallestScreen(window.size()))
        faults << QStringLiteral("%1: opens at %2, more than a %3 screen holds with a frame")
                      .arg(name, sizeText(window.size()), sizeText(kSmallestScreen));
    if (window.isVisible() && window.screen()) {
        const QRect area = window.screen()->availableGeometry();
        const QRect frame = window.frameGeometry();
        // A frame larger than the area in either direction could never lie inside it, so placement
        // is reported only for frames that could fit.
        if (frame.width() <= area.width() && frame.height() <= area.height() && !area.contains(frame))
            faults << QStringLiteral("%1: placed at %2,%3 (%4), outside the screen's free area %5,%6 (%7)")
                          .arg(name)
                          .arg(frame.x())
                          .arg(frame.y())
                          .arg(sizeText(frame.size()))
                          .arg(area.x())
                          .arg(area.y())
                          .arg(sizeText(area.size()));
    }
    return faults;
}

} // namespace testsupport
