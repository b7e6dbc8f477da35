#pragma once

#include "link/core/ports/operatordialogs.h"
#include "link/core/ports/othermodalprobe.h"
#include "link/core/ports/telegrameditor.h"
#include "platform/widgets/othermodal.h"

#include <QPointer>

namespace vorlink {

class TForm_Vumo;

// The editor port served by the main window's editor page; until the window is
// attached (and after it is gone) it files and shows nothing.
class WindowTelegramEditor : public TelegramEditor {
public:
    void Attach(TForm_Vumo* window) { m_window = window; }
    void FileWithoutConfirmation(const QString& text) override;
    void LoadToEditor(const QString& text) override;
    void ReceivedToEditor(const QString& text, const QByteArray& lineText) override;
    void FillRequest(const QString& index, const QString& line) override;
    void ForwardTelegram(const QString& text, const QString& sourcePath) override;
    void PunchTelegram(const QByteArray& lineText) override;

private:
    QPointer<TForm_Vumo> m_window;
};

// The desktop's answer, from the X server.
class DesktopOtherModal final : public OtherModalProbe {
public:
    bool Active() const override { return platform::otherProgramModalActive(); }
};

// The operator's windows the line protocol opens, served by the main window.
class WindowOperatorDialogs : public OperatorDialogs {
public:
    void Attach(TForm_Vumo* window) { m_window = window; }
    void ShowCentreMessage(const QString& text) override;
    void ShowReceiptConfirm(const QString& text) override;
    void ShowCategoryAlert() override;
    void CloseCategoryAlert() override;

private:
    QPointer<TForm_Vumo> m_window;
};

} // namespace vorlink
