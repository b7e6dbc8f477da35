#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };

enum MsgButton : unsigned {
    MsgOk = 1,
    MsgCancel = 2,
    MsgYes = 4,
    MsgNo = 8,
    MsgAbort = 16,
    MsgRetry = 32,
    MsgIgnore = 64,
};
using MsgButtons = unsigned;

// The answer of a box nobody clicks: its default button when the box shows it,
// otherwise its first button in the order OK, Yes, Abort, Retry, Ignore, No,
// Cancel (a box with no buttons shows OK).
MsgButton defaultAnswer(MsgButtons buttons, MsgButton defaultButton);

// What a file dialog shows. The filter is the programs' one form: pairs of
// description and patterns joined by "|" ("CSV files (*.csv)|*.CSV|All|*.*"),
// several patterns of one pair split by ";".
struct FileDialogRequest {
    QString caption{};
    QString folder{}; // or a file name to start with
    QString filter{};
    int filterIndex = 1;          // the pair preselected, counted from 1
    QString defaultExt{};         // added to a chosen name that has no extension; no dot needed
    bool confirmOverwrite = true; // a save dialog asks before it names an existing file
};

// The dialog's answer: an empty path when cancelled, else the file and the pair of
// the filter chosen with it (counted from 1).
struct FileChoice {
    QString path{};
    int filterIndex = 0;
    bool cancelled() const { return path.isEmpty(); }
};

// The name with the default extension added when it has none (an empty name stays empty).
QString withDefaultExt(const QString& fileName, const QString& defaultExt);

// Every box, question, input box, file dialog and non-modal message of the
// programs goes through this, so a program can run without a display: with
// UI_LOG set each request becomes one line of that file and gets its default.
// Called on the UI thread; a worker goes through runInUiThread (platform/uithread.h).
class UiService {
public:
    virtual ~UiService() = default;

    virtual MsgButton messageBox(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons = MsgOk,
                                 MsgButton defaultButton = MsgOk)
        = 0;
    // Nothing when cancelled.
    virtual std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& defaultValue = {},
                                            bool password = false)
        = 0;
    struct Credentials {
        QString user;
        QString password;
    };
    virtual std::optional<Credentials> login(const QString& caption, const Credentials& defaults) = 0;
    virtual FileChoice openFileName(const FileDialogRequest& request) = 0;
    virtual FileChoice saveFileName(const FileDialogRequest& request) = 0;
    virtual QString folderName(const QString& caption, const QString& folder) = 0;
    // Non-modal, stays on top, returns at once.
    virtual void showMessage(const QString& caption, const QString& text) = 0;
    // A read-only list of "Name=Value" lines in two columns; true when closed with
    // OK. Logged as kind "namevalue" with the prompt and the lines as text.
    virtual bool nameValueList(const QString& caption, const QString& prompt, const QStringList& items) = 0;
};

// The rows a name/value list shows: each line's name (text before the first "=")
// with the value of the first line of that name.
QList<QPair<QString, QString>> nameValueRows(const QStringList& items);
// The text a name/value list is logged with.
QString nameValueLogText(const QString& prompt, const QStringList& items);

// Hands every request to the service target() names at the time.
class ForwardingUi : public UiService {
public:
    MsgButton messageBox(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons = MsgOk,
                         MsgButton defaultButton = MsgOk) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& defaultValue = {},
                                    bool password = false) override;
    std::optional<Credentials> login(const QString& caption, const Credentials& defaults) override;
    FileChoice openFileName(const FileDialogRequest& request) override;
    FileChoice saveFileName(const FileDialogRequest& request) override;
    QString folderName(const QString& caption, const QString& folder) override;
    void showMessage(const QString& caption, const QString& text) override;
    bool nameValueList(const QString& caption, const QString& prompt, const QStringList& items) override;

protected:
    virtual UiService& target() = 0;
};

// The one UiService of a program: made by its main and passed down to whatever asks
// the user something. Until the user is gone it hands each request to the service
// it was made with.
class ProgramUi final : public ForwardingUi {
public:
    explicit ProgramUi(std::unique_ptr<UiService> interactive);
    ~ProgramUi() override;
    ProgramUi(const ProgramUi&) = delete;
    ProgramUi& operator=(const ProgramUi&) = delete;

    // The user is gone (a logout, a termination signal): from now on every box and
    // dialog is written to standard error and answered with its default, so nothing
    // waits for a click. The service used until now stays alive for a box it may
    // still be showing.
    void endInteraction();

private:
    UiService& target() override { return *m_current; }

    UiService* m_current;
    std::vector<std::unique_ptr<UiService>> m_services;
};

// An error box with only OK.
void errorBox(UiService& ui, const QString& caption, const QString& text);

// The UI_LOG stand-in: appends "kind\tcaption\ttext" lines, answers defaults; with
// no path, "kind: caption: text" lines on standard error.
std::unique_ptr<UiService> makeLogUiService(const QString& logPath);
// One line of the UI_LOG file for a request: kind, caption and text separated by
// tabs; line breaks written as \n, tabs inside caption and text as blanks.
QString uiLogLine(const QString& kind, const QString& caption, const QString& text);
// The kind a message box is logged as: "message", "information", "warning",
// "error" or "question".
QString uiLogKind(MsgIcon icon);

} // namespace platform
