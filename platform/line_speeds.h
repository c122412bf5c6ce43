// The speeds a serial line of this machine runs at, in bits per second: the one list that the
// door's line, the DSZ adapter and the serial-port implementations share.
#pragma once

#include <array>

namespace tarvolin {

inline constexpr std::array<int, 11> kLineSpeeds = {75,   110,  150,  300,  600,  1200,
                                                    1800, 2400, 4800, 9600, 19200};

// True when `speed` is one of kLineSpeeds.
constexpr bool SpeedInTable(int speed) {
  for (int known : kLineSpeeds) {
    if (speed == known) return true;
  }
  return false;
}

}  // namespace tarvolin
