#pragma once

// Marks one of the few objects a process must share past every call (what a signal
// handler reaches, the lock of the one UI thread), with the reason as its argument.
// Every other object that outlives a call is built in a program's main and passed
// down; tools/mutable-state finds the objects in the programs' writable sections and
// lets only these pass, so the mark moves with the object through any rename.
#define WINZELK_PROCESS_STATE(reason) __attribute__((section(".winzelk_process_state")))
