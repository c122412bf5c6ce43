// dsz: the DSZ-compatible adapter the door runs for its transfers (dsz.h).
#include <string>
#include <vector>

#include "dsz/dsz.h"
#include "platform/posix/posix.h"

int main(int argc, char** argv) {
  tarvolin::StartPosixProgram();
  tarvolin::PosixPlatform platform;  // installed while it lives
  return tarvolin::RunDsz(std::vector<std::string>(argv + 1, argv + argc));
}
