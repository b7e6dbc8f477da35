#pragma once

namespace workstation {

// Asks the program to end once its event loop runs (also when asked before the
// loop has started, as start-up does with an unusable settings file).
void requestApplicationTerminate();

} // namespace workstation
