/*
 * Passes the core's editor and dialog ports on to the main window given to Attach. Each pointer is
 * a QPointer, which clears itself when the window is destroyed, so every call does nothing before
 * Attach and after the window is gone. Filing without confirmation is queued to the window's event
 * loop. Every other call reaches the window or its editor page at once, on the caller's thread.
 */
#include "link/shell/widgets/windowports.h"

#include "link/shell/widgets/editorpage.h"
#include "link/shell/widgets/tform_vumo.h"

namespace vorlink {

void WindowTelegramEditor::FileWithoutConfirmation(const QString& text)
{
    // Filed once the receive handler is done: a box about a failed filing must
    // not hold up the channel, which waits for that handler.
    if (m_window) {
        // The lambda captures the window pointer and the text by value, so the queued call still
        // has them after this method returns. Because the window is also the context object, Qt
        // drops the call if the window is destroyed before it runs.
        QMetaObject::invokeMethod(
            m_window, [window = m_window, text] { window->FileWithoutConfirmation(text); }, Qt::QueuedConnection);
    }
}

void WindowTelegramEditor::LoadToEditor(const QString& text)
{
    if (m_window)
        m_window->editorPage()->SetEditorText(text);
}

void WindowTelegramEditor::ReceivedToEditor(const QString& text, const QByteArray& lineText)
{
    if (m_window)
        m_window->editorPage()->Button_Receive_ToEditorClick(text, lineText);
}

void WindowTelegramEditor::FillRequest(const QString& index, const QString& line)
{
    if (m_window)
        m_window->editorPage()->FillRequest(index, line);
}

void WindowTelegramEditor::ForwardTelegram(const QString& text, const QString& sourcePath)
{
    if (m_window)
        m_window->ForwardTelegram(text, sourcePath);
}

void WindowTelegramEditor::PunchTelegram(const QByteArray& lineText)
{
    if (m_window)
        m_window->PunchOem(lineText);
}

void WindowOperatorDialogs::ShowCentreMessage(const QString& text)
{
    if (m_window)
        m_window->ShowCentreMessage(text);
}

void WindowOperatorDialogs::ShowReceiptConfirm(const QString& text)
{
    if (m_window)
        m_window->ShowReceiptConfirm(text);
}

void WindowOperatorDialogs::ShowCategoryAlert()
{
    if (m_window)
        m_window->ShowCategoryAlert();
}

void WindowOperatorDialogs::CloseCategoryAlert()
{
    if (m_window)
        m_window->CloseCategoryAlert();
}

} // namespace vorlink
