#pragma once

#include "link/shell/engine/ports/channelthread.h"
#include "link/shell/engine/ports/folderport.h"
#include "link/shell/engine/ports/hubclientthread.h"
#include "link/shell/engine/ports/lineport.h"
#include "link/shell/engine/ports/listsport.h"
#include "link/shell/engine/ports/perforatorthread.h"
#include "link/shell/engine/ports/printerport.h"
#include "link/shell/engine/ports/soundplayer.h"
#include "link/shell/engine/ports/tickport.h"

#include <memory>

namespace vorlink {

// Everything the engine calls in other subsystems, handed over once by the
// program's entry. Each member starts as its do-nothing default, so a program
// (or a test) replaces only what it has.
struct EngineServices {
    std::unique_ptr<ChannelThread> channel = std::make_unique<ChannelThread>();
    std::unique_ptr<PerforatorThread> perforator = std::make_unique<PerforatorThread>();
    std::unique_ptr<HubClientThread> hub = std::make_unique<HubClientThread>();
    std::unique_ptr<FolderPort> folders = std::make_unique<FolderPort>();
    std::unique_ptr<PrinterPort> printer = std::make_unique<PrinterPort>();
    std::unique_ptr<LinePort> line = std::make_unique<LinePort>();
    std::unique_ptr<SoundPlayer> sound = std::make_unique<SoundPlayer>();
    std::unique_ptr<ListsPort> lists = std::make_unique<ListsPort>();
    std::unique_ptr<TickPort> tick = std::make_unique<TickPort>();
};

} // namespace vorlink
