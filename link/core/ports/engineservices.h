#pragma once

#include "link/core/ports/channelthread.h"
#include "link/core/ports/clocksetter.h"
#include "link/core/ports/hubclientthread.h"
#include "link/core/ports/listsport.h"
#include "link/core/ports/operatordialogs.h"
#include "link/core/ports/othermodalprobe.h"
#include "link/core/ports/perforatorthread.h"
#include "link/core/ports/printerport.h"
#include "link/core/ports/soundplayer.h"
#include "link/core/ports/telegrameditor.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/uiservice.h"

#include <memory>

namespace vorlink {

// Everything the engine calls in other subsystems, handed over once by the
// program's entry. Each member but the UI starts as its do-nothing default, so a
// program (or a test) replaces only what it has.
struct EngineServices {
    explicit EngineServices(platform::UiService& userInterface)
        : ui(userInterface)
    {
    }

    // Every box and file dialog of the program: its one service, or a test's.
    platform::UiService& ui;
    std::unique_ptr<ChannelThread> channel = std::make_unique<ChannelThread>();
    std::unique_ptr<PerforatorThread> perforator = std::make_unique<PerforatorThread>();
    std::unique_ptr<HubClientThread> hub = std::make_unique<HubClientThread>();
    std::unique_ptr<PrinterPort> printer = std::make_unique<PrinterPort>();
    std::unique_ptr<SoundPlayer> sound = std::make_unique<SoundPlayer>();
    std::unique_ptr<ListsPort> lists = std::make_unique<ListsPort>();
    std::unique_ptr<ClockSetter> clockSetter = std::make_unique<ClockSetter>();
    std::unique_ptr<OperatorDialogs> dialogs = std::make_unique<OperatorDialogs>();
    std::unique_ptr<TelegramEditor> editor = std::make_unique<TelegramEditor>();
    // The computer's local time: the office's time, the day folders, the printouts.
    std::shared_ptr<const platform::Clock> clock = std::make_shared<platform::SystemClock>();
    // Shared with the serial ports' settings reads: a start reads the settings file once.
    platform::IniFile::SharedLines* settingsLines = nullptr;
    // Asked by the operator's pop-ups, not by the engine.
    std::unique_ptr<OtherModalProbe> otherModal = std::make_unique<OtherModalProbe>();
};

} // namespace vorlink
