// dsz: the DSZ-compatible adapter the door runs for its transfers (dsz.h).
#include <string>
#include <vector>

#include "dsz/dsz.h"
#include "platform/posix/posix.h"

int main(int argc, char** argv) {
  tarvolin::StartPosixProgram();
  tarvolin::PosixServices posix;
  return tarvolin::RunDsz(std::vector<std::string>(argv + 1, argv + argc), posix.services());
}
