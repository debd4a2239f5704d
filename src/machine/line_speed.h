// The UART divisor the program reports for a line speed.
#pragma once

// 115187.5 / baud, rounded to nearest with halves away from zero.
int SpeedDivisor(int baud);
