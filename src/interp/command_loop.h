// The top level: start-up in its fixed order, the command loop over
// CommandLine, recognition and dispatch, and the shutdown sequence.
#pragma once

#include "interp/session.h"

// The whole run: start-up, the loop, shutdown. Returns the exit code.
int RunProgram(Session& s);

void StartUp(Session& s);
void WriteBanner(Session& s);
void RunCommandLoop(Session& s);
void ShutDown(Session& s);

// Recognises the command word (with its leading space) and carries it out.
void ExecuteCommand(Session& s, const Text& key);

// The version shown by the banner and --version.
inline constexpr std::string_view kVersionText = "0.01";
inline constexpr char kRevisionMark = 'a';
inline constexpr std::string_view kReleaseDate = "21 December 2026";
