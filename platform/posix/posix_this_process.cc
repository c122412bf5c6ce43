// This process on the host: its ending signals (posix_ending_signals.cc), its id, its
// standard descriptors and its standard error.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/posix.h"
#include "platform/posix/same_file.h"
#include "platform/posix/write_all.h"

namespace tarvolin {
namespace {

class PosixThisProcess : public ThisProcess {
 public:
  void CatchEndingSignals() override {
    tarvolin::CatchEndingSignals();
    OpenEndingSignalPipe();
  }

  int ProcessId() override { return static_cast<int>(getpid()); }

  void KeepStandardDescriptorsOffLine(const std::vector<int>& line) override {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      auto reachesLine = [fd](int lineFd) { return SameOpenFile(fd, lineFd); };
      if (std::find(line.begin(), line.end(), fd) != line.end() ||
          std::none_of(line.begin(), line.end(), reachesLine)) {
        continue;
      }
      int nowhere = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (nowhere >= 0 && nowhere != fd) {
        dup2(nowhere, fd);
        close(nowhere);
      }
    }
  }

  // A failure is left unreported: there is nowhere to show it.
  void WriteError(std::string_view bytes) override { WriteAll(STDERR_FILENO, bytes); }
};

}  // namespace

std::unique_ptr<ThisProcess> MakePosixThisProcess() { return std::make_unique<PosixThisProcess>(); }

}  // namespace tarvolin
