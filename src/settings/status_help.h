// The two fixed screens: every setting beside its choices, and the command summary.
#pragma once

#include "machine/machine.h"

void StatusCommand(Machine& s);
void HelpCommand(Machine& s);
