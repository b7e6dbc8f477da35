/*
 * Provides a UiService that answers every request without a user and writes each request as a
 * journal line, to a file or to standard error. The file also holds helpers shared by all
 * services. ProgramUi owns the interactive service, and once endInteraction is called it switches
 * to a log service on standard error while keeping the earlier services. ForwardingUi passes each
 * call on to whatever target() returns. escaped, uiLogLine and uiLogKind shape the lines the log
 * service writes.
 */
#include "platform/uiservice.h"

#include "platform/files.h"
#include "platform/journaltext.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <vector>

#include <fcntl.h>

namespace platform {
namespace {

QString escaped(QString text)
{
    // CR LF is replaced first so that the pair becomes one \n, not two. Tabs become spaces because
    // uiLogLine separates fields with tabs: "a\r\nb\tc" becomes a\nb c.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(QChar(u'\n'), QStringLiteral("\\n"));
    text.replace(QChar(u'\r'), QStringLiteral("\\n"));
    text.replace(QChar(u'\t'), QChar(u' '));
    return text;
}

class LogUiService final : public UiService {
public:
    explicit LogUiService(QString path)
        : m_path(std::move(path))
    {
    }

    MsgButton messageBox(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                         MsgButton defaultButton) override
    {
        // Each method journals the request, then answers as if the user took the default: the
        // default button or value, the given credentials, an empty choice, true.
        append(uiLogKind(icon), caption, text);
        return defaultAnswer(buttons, defaultButton);
    }
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& defaultValue, bool) override
    {
        append(QStringLiteral("input"), caption, prompt);
        return defaultValue;
    }
    std::optional<Credentials> login(const QString& caption, const Credentials& defaults) override
    {
        append(QStringLiteral("login"), caption, defaults.user);
        return defaults;
    }
    FileChoice openFileName(const FileDialogRequest& request) override
    {
        append(QStringLiteral("open-file"), request.caption, request.folder);
        return {};
    }
    FileChoice saveFileName(const FileDialogRequest& request) override
    {
        append(QStringLiteral("save-file"), request.caption, request.folder);
        return {};
    }
    QString folderName(const QString& caption, const QString& folder) override
    {
        append(QStringLiteral("folder"), caption, folder);
        return {};
    }
    void showMessage(const QString& caption, const QString& text) override { append(QStringLiteral("show"), caption, text); }
    bool nameValueList(const QString& caption, const QString& prompt, const QStringList& items) override
    {
        append(QStringLiteral("namevalue"), caption, nameValueLogText(prompt, items));
        return true;
    }

private:
    void append(const QString& kind, const QString& caption, const QString& text)
    {
        // The lock serializes writes and the update of m_path across threads.
        QMutexLocker lock(&m_mutex);
        // No file: standard error, through its one writer, one line whatever the
        // caption and text hold.
        if (m_path.isEmpty()) {
            writeStandardLine(StandardStream::Error,
                              JournalLine(kind + QStringLiteral(": ") + caption + QStringLiteral(": ") + text));
            return;
        }
        // Appended only to a regular file of that name that is the account's own, as
        // every journal is written; another account's goes untouched for a fresh one.
        const OwnFileOpened file = openOwnFileForWriting(m_path, O_APPEND, 0666);
        // When the open replaced the file, later appends go to the path it was written at.
        if (file.replaced && file.ok())
            m_path = file.path;
        QFile out;
        // DontCloseHandle leaves the descriptor with file. A failed open drops the line without an
        // error.
        if (file.ok() && out.open(file.file.fd.get(), QIODevice::WriteOnly | QIODevice::Append, QFileDevice::DontCloseHandle))
            out.write(uiLogLine(kind, caption, text).toUtf8() + '\n');
    }

    QString m_path;
    QMutex m_mutex;
};

} // namespace

MsgButton defaultAnswer(MsgButtons buttons, MsgButton defaultButton)
{
    // No buttons counts as an OK box. Otherwise an offered default wins, else the first offered
    // button in the order below: Yes|No with default Cancel answers Yes.
    if (buttons == 0)
        return MsgOk;
    if (buttons & defaultButton)
        return defaultButton;
    for (const MsgButton b : {MsgOk, MsgYes, MsgAbort, MsgRetry, MsgIgnore, MsgNo, MsgCancel}) {
        if (buttons & b)
            return b;
    }
    return MsgOk;
}

QString withDefaultExt(const QString& fileName, const QString& defaultExt)
{
    QString ext = defaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    // A leading dot on the extension is ignored. The name is kept as given when it is empty, when
    // the extension is empty, or when it already has a suffix: "report" with ".csv" gives
    // report.csv, and "report.txt" stays.
    if (fileName.isEmpty() || ext.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + ext;
}

QString uiLogKind(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QStringLiteral("information");
    case MsgIcon::Warning:
        return QStringLiteral("warning");
    case MsgIcon::Error:
        return QStringLiteral("error");
    case MsgIcon::Question:
        return QStringLiteral("question");
    case MsgIcon::None:
        break;
    }
    // MsgIcon::None and any value outside the enumerators are logged as message.
    return QStringLiteral("message");
}

QString uiLogLine(const QString& kind, const QString& caption, const QString& text)
{
    return kind + QChar(u'\t') + escaped(caption) + QChar(u'\t') + escaped(text);
}

std::unique_ptr<UiService> makeLogUiService(const QString& logPath)
{
    return std::make_unique<LogUiService>(logPath);
}

ProgramUi::ProgramUi(std::unique_ptr<UiService> interactive)
    : m_current(interactive.get())
{
    m_services.push_back(std::move(interactive));
}

ProgramUi::~ProgramUi() = default;

// The earlier services stay in m_services rather than being destroyed, and each call adds one more
// log service.
void ProgramUi::endInteraction()
{
    m_services.push_back(makeLogUiService(QString()));
    m_current = m_services.back().get();
}

MsgButton ForwardingUi::messageBox(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                                   MsgButton defaultButton)
{
    return target().messageBox(caption, text, icon, buttons, defaultButton);
}

std::optional<QString> ForwardingUi::inputBox(const QString& caption, const QString& prompt, const QString& defaultValue,
                                              bool password)
{
    return target().inputBox(caption, prompt, defaultValue, password);
}

std::optional<UiService::Credentials> ForwardingUi::login(const QString& caption, const Credentials& defaults)
{
    return target().login(caption, defaults);
}

FileChoice ForwardingUi::openFileName(const FileDialogRequest& request)
{
    return target().openFileName(request);
}

FileChoice ForwardingUi::saveFileName(const FileDialogRequest& request)
{
    return target().saveFileName(request);
}

QString ForwardingUi::folderName(const QString& caption, const QString& folder)
{
    return target().folderName(caption, folder);
}

void ForwardingUi::showMessage(const QString& caption, const QString& text)
{
    target().showMessage(caption, text);
}

bool ForwardingUi::nameValueList(const QString& caption, const QString& prompt, const QStringList& items)
{
    return target().nameValueList(caption, prompt, items);
}

void errorBox(UiService& ui, const QString& caption, const QString& text)
{
    ui.messageBox(caption, text, MsgIcon::Error, MsgOk);
}

QList<QPair<QString, QString>> nameValueRows(const QStringList& items)
{
    QList<QPair<QString, QString>> rows;
    for (const QString& item : items) {
        // The name is the text before the first '=', and the value comes from the first item with
        // that name, so [a=1, a=2] gives two rows of a and 1. An item without '=' is its own name
        // with an empty value.
        const QString name = item.section(QLatin1Char('='), 0, 0);
        QString value;
        for (const QString& line : items)
            if (line.section(QLatin1Char('='), 0, 0) == name) {
                value = line.mid(name.size() + 1);
                break;
            }
        rows.append({name, value});
    }
    return rows;
}

QString nameValueLogText(const QString& prompt, const QStringList& items)
{
    // The prompt comes first, then one item per line; when the log service writes to a file,
    // escaped turns these breaks into \n.
    return (QStringList{prompt} + items).join(QLatin1Char('\n'));
}

} // namespace platform
