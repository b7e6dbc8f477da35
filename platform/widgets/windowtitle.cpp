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

class DialogTitleFitter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Polish && event->type() != QEvent::Show)
            return false;
        auto* dialog = qobject_cast<QDialog*>(object);
        if (!dialog || !dialog->isWindow() || qobject_cast<QMessageBox*>(dialog)
            || dialog->windowFlags().testFlag(Qt::FramelessWindowHint) || dialog->windowType() == Qt::Popup)
            return false;
        const int room = titleRoom(*dialog);
        if (dialog->minimumWidth() >= room || dialog->maximumWidth() < room)
            return false;
        // The layout's own least width stays the least: a title never narrows it.
        const int least = dialog->layout() ? dialog->layout()->totalMinimumSize().width() : 0;
        dialog->setMinimumWidth(std::max(room, least));
        if (dialog->width() < room)
            dialog->resize(room, dialog->height());
        return false;
    }
};

} // namespace

QString shownTitle(const QWidget& window)
{
    // A window without a title of its own is shown with the program's name.
    return window.windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : window.windowTitle();
}

int titleRoom(const QWidget& window)
{
    QFont caption = QApplication::font();
    caption.setBold(true);
    return QFontMetrics(caption).horizontalAdvance(shownTitle(window)) + kFrameAroundTitle;
}

void fitDialogsToTitles()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    qApp->installEventFilter(new DialogTitleFitter(qApp));
    installed = true;
}

} // namespace platform
