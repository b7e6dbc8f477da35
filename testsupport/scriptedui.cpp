/*
 * Each request is first turned into a log line by record, which also hands that line to
 * whileShown; the answer then comes off the matching queue through takeFront, or is a default when
 * the test queued none. Message boxes also call whileBoxShown after record, so both hooks see the
 * same line. Both file dialogs log, keep the request in fileRequests and then pass through
 * fileChoice. The folder dialog draws from the same files queue, so a test queues answers for all
 * three kinds in the order they are asked for.
 */
#include "testsupport/scriptedui.h"

namespace testsupport {

using namespace platform;

namespace {

// The next scripted answer, or the fallback when the test scripted none.
template<typename T>
T takeFront(std::deque<T>& queue, T fallback)
{
    if (!queue.empty()) {
        // The swap moves the queued value into fallback without a copy. The moved-in fallback is
        // then discarded with the front slot.
        std::swap(fallback, queue.front());
        queue.pop_front();
    }
    return fallback;
}

} // namespace

void ScriptedUi::record(const QString& kind, const QString& caption, const QString& text)
{
    lines << uiLogLine(kind, caption, text);
    // Appended before the hook runs, so lines.back() is the request on screen.
    if (whileShown)
        whileShown(lines.back());
}

MsgButton ScriptedUi::messageBox(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttonsShown,
                                 MsgButton defaultButton)
{
    record(uiLogKind(icon), caption, text);
    if (whileBoxShown)
        whileBoxShown(lines.constLast());
    // With nothing queued, defaultAnswer picks from the buttons and default shown.
    return takeFront(buttons, defaultAnswer(buttonsShown, defaultButton));
}

std::optional<QString> ScriptedUi::inputBox(const QString& caption, const QString& prompt, const QString& defaultValue, bool)
{
    record(QStringLiteral("input"), caption, prompt);
    // Nothing queued means accepting the offered default text; a queued nullopt means cancel.
    return takeFront(inputs, std::optional<QString>(defaultValue));
}

std::optional<UiService::Credentials> ScriptedUi::login(const QString& caption, const Credentials& defaults)
{
    record(QStringLiteral("login"), caption, defaults.user);
    // Only the default user is logged; the credentials' other fields never reach the log.
    return takeFront(logins, std::optional<Credentials>(defaults));
}

FileChoice ScriptedUi::fileChoice(const FileDialogRequest& request)
{
    fileRequests.push_back(request);
    // An empty queue gives an empty path, which returns an empty FileChoice, the same as a
    // cancelled dialog.
    const FileAnswer answer = takeFront(files, FileAnswer());
    if (answer.path.isEmpty())
        return {};
    // As the dialog does: OK on the preselected filter, the default extension added.
    return {withDefaultExt(answer.path, request.defaultExt), answer.filterIndex > 0 ? answer.filterIndex : request.filterIndex};
}

FileChoice ScriptedUi::openFileName(const FileDialogRequest& request)
{
    record(QStringLiteral("open-file"), request.caption, request.folder);
    return fileChoice(request);
}

FileChoice ScriptedUi::saveFileName(const FileDialogRequest& request)
{
    record(QStringLiteral("save-file"), request.caption, request.folder);
    return fileChoice(request);
}

QString ScriptedUi::folderName(const QString& caption, const QString& folder)
{
    record(QStringLiteral("folder"), caption, folder);
    // The folder dialog ignores filterIndex and adds nothing to fileRequests; an empty queue
    // returns an empty path.
    return takeFront(files, FileAnswer()).path;
}

void ScriptedUi::showMessage(const QString& caption, const QString& text)
{
    record(QStringLiteral("show"), caption, text);
}

bool ScriptedUi::nameValueList(const QString& caption, const QString& prompt, const QStringList& items)
{
    record(QStringLiteral("namevalue"), caption, platform::nameValueLogText(prompt, items));
    // Only logs; always reports success.
    return true;
}

} // namespace testsupport
