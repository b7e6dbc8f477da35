/*
 * Builds the default worker-thread set from the base classes, whose hooks do nothing and never
 * connect.
 */
#include "link/shell/engine/workerthreads.h"

namespace vorlink {

WorkerThreads makeIdleWorkerThreads()
{
    return {std::make_unique<ChannelThread>(), std::make_unique<PerforatorThread>(), std::make_unique<HubClientThread>()};
}

} // namespace vorlink
