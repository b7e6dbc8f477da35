#pragma once

#include <functional>

namespace platform {

// How long a nested loop that is no dialog (a statement waiting on its server) may
// keep a session end waiting before the process ends without it.
inline constexpr int kSessionEndGraceMs = 10000;

// Ends a session from wherever its request arrived. The questions, dialogs and
// menus open now are closed unanswered (a box as its Escape key does, a dialog
// rejected), so the code that asked goes its "no" way and returns; `end` then runs
// from the main loop (the loop at mainLoopLevel), never under a nested loop whose
// caller still holds the windows `end` deletes. When a nested loop has not returned
// after graceMs, `giveUp` runs instead, still under it.
void endSessionInMainLoop(int mainLoopLevel, std::function<void()> end, std::function<void()> giveUp,
                          int graceMs = kSessionEndGraceMs);

// Closes the open questions, dialogs and menus unanswered, as above.
void closeOpenQuestions();

// The same, and every one opened from now on as soon as its loop runs: for a
// program whose end was asked while it was still setting up.
void closeQuestionsFromNowOn();
// Whether that was asked: a wait of the program's own (a statement waiting for its
// server) gives up then as well, without waiting for its window to be closed.
bool closingQuestionsFromNowOn();

} // namespace platform
