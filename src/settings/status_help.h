// The two fixed screens: every setting beside its choices, and the command summary.
#pragma once

#include "interp/session.h"

void StatusCommand(Session& s);
void HelpCommand(Session& s);
