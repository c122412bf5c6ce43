// The speeds a serial line of this machine runs at, in bits per second: the one list that the
// door's line, the DSZ adapter and the serial-port implementations share. A line without a
// speed of its own (a pseudo-terminal, a connection the BBS passed) takes any speed.
#pragma once

#include <array>

namespace tarvolin {

inline constexpr std::array<int, 14> kLineSpeeds = {75,   110,  150,   300,   600,
                                                    1200, 1800, 2400,  4800,  9600,
                                                    19200, 38400, 57600, 115200};

// True when `speed` is one of kLineSpeeds.
constexpr bool SpeedInTable(int speed) {
  for (int known : kLineSpeeds) {
    if (speed == known) return true;
  }
  return false;
}

// True when a line opens at `speed`: on a line with a speed of its own (`ownSpeed`: a serial
// port, which has modem lines) a speed of kLineSpeeds, on any other line every speed.
constexpr bool SpeedOpensLine(int speed, bool ownSpeed) {
  return !ownSpeed || SpeedInTable(speed);
}

}  // namespace tarvolin
