#include "scriptedui.h"

namespace testsupport {

using namespace platform;

void ScriptedUi::record(const QString& kind, const QString& caption, const QString& text)
{
    lines << uiLogLine(kind, caption, text);
}

MsgButton ScriptedUi::messageBox(const QString& caption, const QString& text, MsgIcon icon, MsgButtons,
                                 MsgButton defaultButton)
{
    static const char* const kinds[] = {"message", "information", "warning", "error", "question"};
    record(QString::fromLatin1(kinds[int(icon)]), caption, text);
    if (buttons.empty())
        return defaultButton;
    const MsgButton answer = buttons.front();
    buttons.pop_front();
    return answer;
}

std::optional<QString> ScriptedUi::inputBox(const QString& caption, const QString& prompt, const QString& defaultValue,
                                            bool)
{
    record(QStringLiteral("input"), caption, prompt);
    if (inputs.empty())
        return defaultValue;
    auto answer = inputs.front();
    inputs.pop_front();
    return answer;
}

std::optional<UiService::Credentials> ScriptedUi::login(const QString& caption, const Credentials& defaults)
{
    record(QStringLiteral("login"), caption, defaults.user);
    if (logins.empty())
        return defaults;
    auto answer = logins.front();
    logins.pop_front();
    return answer;
}

static QString nextFile(std::deque<QString>& files)
{
    if (files.empty())
        return {};
    QString answer = files.front();
    files.pop_front();
    return answer;
}

QString ScriptedUi::openFileName(const QString& caption, const QString& folder, const QString&)
{
    record(QStringLiteral("open-file"), caption, folder);
    return nextFile(files);
}

QString ScriptedUi::saveFileName(const QString& caption, const QString& folder, const QString&)
{
    record(QStringLiteral("save-file"), caption, folder);
    return nextFile(files);
}

QString ScriptedUi::folderName(const QString& caption, const QString& folder)
{
    record(QStringLiteral("folder"), caption, folder);
    return nextFile(files);
}

void ScriptedUi::showMessage(const QString& caption, const QString& text)
{
    record(QStringLiteral("show"), caption, text);
}

ScopedScriptedUi::ScopedScriptedUi()
{
    auto ui = std::make_unique<ScriptedUi>();
    m_ui = ui.get();
    setUi(std::move(ui));
}

ScopedScriptedUi::~ScopedScriptedUi()
{
    setUi(nullptr);
}

} // namespace testsupport
