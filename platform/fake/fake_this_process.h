// This process's services for tests: they record what was asked of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/this_process.h"

namespace tarvolin {

class FakeThisProcess : public ThisProcess {
 public:
  void CatchEndingSignals() override {}
  int processId = 4242;
  int ProcessId() override { return processId; }
  std::vector<int> lineKeptOff;  // the descriptors of the last KeepStandardDescriptorsOffLine
  void KeepStandardDescriptorsOffLine(const std::vector<int>& line) override {
    lineKeptOff = line;
  }
  std::string errorOutput;  // what went to standard error
  void WriteError(std::string_view bytes) override { errorOutput.append(bytes); }
};

}  // namespace tarvolin
