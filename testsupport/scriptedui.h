#pragma once

#include "platform/uiservice.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace testsupport {

// A UI service for unit tests: records every request as a UI_LOG-style line and
// answers from queues the test fills; an empty queue gives the default answer.
class ScriptedUi final : public platform::UiService {
public:
    platform::MsgButton messageBox(const QString& caption, const QString& text, platform::MsgIcon icon,
                                   platform::MsgButtons buttons, platform::MsgButton defaultButton) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& defaultValue,
                                    bool password) override;
    std::optional<Credentials> login(const QString& caption, const Credentials& defaults) override;
    platform::FileChoice openFileName(const platform::FileDialogRequest& request) override;
    platform::FileChoice saveFileName(const platform::FileDialogRequest& request) override;
    QString folderName(const QString& caption, const QString& folder) override;
    void showMessage(const QString& caption, const QString& text) override;
    bool nameValueList(const QString& caption, const QString& prompt, const QStringList& items) override;

    QStringList lines; // "kind\tcaption\ttext"
    // Runs while a request is on screen (the UI thread held by it), with its line.
    std::function<void(const QString& line)> whileShown;
    std::deque<platform::MsgButton> buttons;   // answers to message boxes
    std::deque<std::optional<QString>> inputs; // answers to input boxes (nullopt = cancel)
    std::deque<std::optional<Credentials>> logins;
    // An answer to a file or folder dialog: the path chosen (empty = cancelled) and
    // the filter pair chosen with it (0 = the one the dialog preselected).
    struct FileAnswer {
        FileAnswer(QString chosen = {}, int filter = 0) // a plain path is an answer too
            : path(std::move(chosen))
            , filterIndex(filter)
        {
        }
        QString path;
        int filterIndex;
    };
    std::deque<FileAnswer> files;
    std::vector<platform::FileDialogRequest> fileRequests; // every file dialog asked for
    // Runs while a message box is "shown", with its line: a test looks at the
    // windows then, or lets what the world does while the operator reads happen
    // (queued work, a lock let go, a server back).
    std::function<void(const QString& line)> whileBoxShown;

private:
    void record(const QString& kind, const QString& caption, const QString& text);
    platform::FileChoice fileChoice(const platform::FileDialogRequest& request);
};

} // namespace testsupport
