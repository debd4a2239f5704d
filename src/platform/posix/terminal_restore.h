// Puts the host terminal back however the program ends: at exit() and on
// fatal signals (the signal is then raised again with its default action).
#pragma once

// restore must be async-signal-safe and may run more than once.
void RestoreTerminalOnExit(void (*restore)());
