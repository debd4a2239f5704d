// The program above all subsystems: the rows of the command tables, which
// name the handler of every command, and the start-up in its fixed order,
// which names the start-up step of every subsystem.
#pragma once

#include "interp/command_loop.h"

// The whole run: start-up, the loop, shutdown. Returns the exit code.
int RunProgram(Session& s);

void StartUp(Session& s);
// The command loop and one command word, over the program's command tables.
void RunCommandLoop(Session& s);
void ExecuteCommand(Session& s, const Text& key);
