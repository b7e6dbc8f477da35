#include "workstation/core/forms/widgets/mdichild.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>

namespace workstation {

namespace {

// A form that closes itself (Esc, "Вернуться") takes its sub-window along: the
// area would otherwise keep an empty frame with the form's caption.
class SubWindowCloser final : public QObject {
public:
    SubWindowCloser(QWidget& form, QMdiSubWindow& sub)
        : QObject(&form)
        , m_form(&form)
        , m_sub(&sub)
    {
        form.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_form && event->type() == QEvent::Close) {
            // Looked at once the close is decided; a sub-window closing by its own
            // button has gone out of sight by then.
            QMetaObject::invokeMethod(
                qApp,
                [form = m_form, sub = m_sub] {
                    if (sub && sub->isVisible() && (!form || !form->isVisible()))
                        sub->close();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_form;
    QPointer<QMdiSubWindow> m_sub;
};

} // namespace

QMdiArea* MdiAreaOf(QWidget* mainWindow)
{
    if (mainWindow)
        return mainWindow->findChild<QMdiArea*>();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* area = top->findChild<QMdiArea*>())
            return area;
    }
    return nullptr;
}

void RaiseMdiChild(QWidget& form)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form.parentWidget()))
        sub->mdiArea()->setActiveSubWindow(sub);
    form.show();
}

QMdiSubWindow* ShowMdiChild(QMdiArea& area, QWidget& form)
{
    // Asked before the sub-window takes the form in.
    const bool maximized = form.isMaximized();
    QMdiSubWindow* sub = area.addSubWindow(&form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Without one of its own the frame shows the toolkit's logo.
    if (form.windowIcon().cacheKey() == QApplication::windowIcon().cacheKey())
        sub->setWindowIcon(sub->style()->standardIcon(QStyle::SP_FileIcon));
    new SubWindowCloser(form, *sub);
    if (maximized)
        sub->showMaximized();
    else
        sub->show();
    return sub;
}

} // namespace workstation
