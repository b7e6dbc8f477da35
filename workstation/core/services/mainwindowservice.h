#pragma once

#include <QString>

#include <cstdint>

namespace workstation {

// What other subsystems may change in the main window.
class MainWindowService {
public:
    virtual ~MainWindowService() = default;
    // Panels 1 (operator), 2 (shift date) and 3 (status text).
    virtual void SetStatusText(int panel, const QString& text) = 0;
    // While any block is held, the main window takes no user input: a synchronous
    // wait processes events, and a second menu action must not start inside it.
    virtual void BlockUserInput() = 0;
    virtual void UnblockUserInput() = 0;
    // Enables "Открыть смену", "Показания" and "Произвести гашение" by [MAIN] UseCash.
    virtual void EnableCashMenus() = 0;
    // The native id of the module panel that modules dock into (0 where the platform
    // has none), as commands 101 and 102 carry it.
    virtual std::int32_t ModulePanelHandle() { return 0; }
    // Starts a module's program unless the module is connected; a bad name or a
    // failed start is journalled.
    virtual void StartModule(int moduleId, const QString& fileName)
    {
        (void)moduleId;
        (void)fileName;
    }
};

// Holds the main window's user input blocked for its lifetime.
class UserInputBlock {
public:
    explicit UserInputBlock(MainWindowService& window)
        : m_window(window)
    {
        m_window.BlockUserInput();
    }
    ~UserInputBlock() { m_window.UnblockUserInput(); }
    UserInputBlock(const UserInputBlock&) = delete;
    UserInputBlock& operator=(const UserInputBlock&) = delete;

private:
    MainWindowService& m_window;
};

} // namespace workstation
