// The two signals that do not end the program at once. SIGINT is a Ctrl-C
// that did not come as a key (piped input, kill): it ends the script command
// or command file in progress. SIGHUP is the user's terminal hanging up: the
// run ends the orderly way, its defined words saved and its line put back;
// but the program of a cmd: line may signal its parent when its host logs
// out, and its SIGHUP is ignored. A signal the parent chose to ignore (nohup,
// a background job) stays ignored.
#pragma once

#include <sys/types.h>

// Once, before the consoles and lines are made.
void InstallRunSignals();
// Readable after either signal came, until DrainSignalWake; -1 before the install.
int SignalWakeFd();
void DrainSignalWake();
// A SIGINT that came since the last call.
bool TakeSignalInterrupt();
// True for good once the terminal hung up.
bool HungUpBySignal();
// A program started on a cmd: line: a SIGHUP it sends is no hang-up.
void NoteLineProgram(pid_t pid);
