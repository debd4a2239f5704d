#include "machine/line_speed.h"

#include <cmath>

int SpeedDivisor(int baud) {
  // In floating point so that 300 (383.96) and the other speeds round to the reported values.
  return static_cast<int>(std::lround(115187.5 / static_cast<double>(baud)));
}
