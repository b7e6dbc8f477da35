#pragma once

#include "platform/uiservice.h"

namespace fuzz {

// Answers every box with its default and every question as cancelled, as a
// program without anyone at its display would.
class QuietUi final : public platform::UiService {
public:
    platform::MsgButton messageBox(const QString&, const QString&, platform::MsgIcon, platform::MsgButtons,
                                   platform::MsgButton defaultButton) override
    {
        return defaultButton;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override { return std::nullopt; }
    std::optional<Credentials> login(const QString&, const Credentials&) override { return std::nullopt; }
    platform::FileChoice openFileName(const platform::FileDialogRequest&) override { return {}; }
    platform::FileChoice saveFileName(const platform::FileDialogRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    void showMessage(const QString&, const QString&) override {}
    bool nameValueList(const QString&, const QString&, const QStringList&) override { return false; }
};

} // namespace fuzz
