#pragma once

#include <functional>

namespace platform {

// Runs the function on the UI thread and waits until it has run (a synchronised
// call). Called on the UI thread it runs at once. Returns false without running
// it when the program is stopping, so no worker waits forever at exit.
bool runInUiThread(const std::function<void()>& function);

// Posts the function to the UI thread without waiting.
void postToUiThread(std::function<void()> function);

// Marks the program as stopping: pending and further synchronised calls fail.
void setUiStopping(bool stopping = true);
bool uiStopping();

} // namespace platform
