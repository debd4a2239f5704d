// RUN and EXEC: start another program with arguments and wait for its end.
#pragma once

#include "machine/machine.h"

// Takes the program name and its arguments from line and leaves it empty.
void RunCommand(Machine& s, Text& line);
