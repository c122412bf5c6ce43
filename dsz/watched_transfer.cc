#include "dsz/watched_transfer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "common/errors.h"
#include "dsz/dsz_message.h"
#include "dsz/program_messages.h"

namespace tarvolin {
namespace {

constexpr unsigned kLargestIdleSeconds = 86400;

// What has moved so far: bytes read by the program and bytes in the watched files.
uint64_t ProgressMark(const TransferServices& services, const std::string& watchedDirectory) {
  uint64_t mark = services.process.ChildBytesRead().value_or(0);
  if (watchedDirectory.empty()) return mark;
  std::vector<std::string> names;
  services.files.ListDirectory(watchedDirectory, &names);
  for (const std::string& name : names) {
    int64_t size = services.files.FileSize(watchedDirectory + "/" + name);
    if (size > 0) mark += static_cast<uint64_t>(size);
  }
  return mark;
}

// Passes on what the program has written on its standard error since the last look; with
// `ended`, the rest of it too. Returns `end` with what rz told of the caller's files.
TransferEnd PassOnMessages(Process& process, ProgramMessages* messages, bool ended,
                           TransferEnd end) {
  std::string shown = ShowableLines(messages, process.TakeChildMessages());
  if (ended) shown += RestOfMessages(messages);
  if (!shown.empty()) process.WriteError(shown);
  end.filesTakenUp = messages->filesTakenUp;
  end.fileSkipped = messages->fileSkipped;
  return end;
}

}  // namespace

int IdleLimitMs(Environment& environment) {
  std::optional<std::string> setting = environment.Get("TARVOLIN_DSZ_IDLE_SECONDS");
  if (!setting) return kDefaultIdleSeconds * 1000;
  unsigned seconds = 0;  // unsigned: no sign is taken
  const char* end = setting->data() + setting->size();
  auto [stop, error] = std::from_chars(setting->data(), end, seconds);
  if (setting->size() > 5 || error != std::errc() || stop != end || seconds < 1 ||
      seconds > kLargestIdleSeconds) {
    TellSysop("TARVOLIN_DSZ_IDLE_SECONDS=\"" + *setting + "\" is not a number of seconds from 1 to " +
              std::to_string(kLargestIdleSeconds) + "; using " +
              std::to_string(kDefaultIdleSeconds));
    return kDefaultIdleSeconds * 1000;
  }
  return static_cast<int>(seconds) * 1000;
}

TransferEnd RunWatchedTransfer(const TransferServices& services, const DeviceProgram& program,
                               int idleLimitMs, const std::string& watchedDirectory) {
  Process& process = services.process;
  Clock& clock = services.clock;
  if (ErrorNumber error = process.StartOnDevice(program))
    return TransferEnd{TransferEnd::kNotStarted, 0, error};
  ProgramMessages messages;

  // Looking a few times within the limit keeps the end close to it without waking often.
  const int lookEveryMs = std::clamp(idleLimitMs / 4, 50, 1000);
  uint64_t mark = ProgressMark(services, watchedDirectory);
  int64_t lastProgressMs = clock.NowMs();
  for (;;) {
    int64_t quietMs = clock.NowMs() - lastProgressMs;
    if (quietMs >= idleLimitMs) {
      process.EndChild();
      return PassOnMessages(process, &messages, true, TransferEnd{TransferEnd::kSilent});
    }
    int exitCode = 0;
    int waitMs = static_cast<int>(std::min<int64_t>(lookEveryMs, idleLimitMs - quietMs));
    switch (process.WaitForChild(waitMs, &exitCode)) {
      case ChildWait::kEnded:
        return PassOnMessages(process, &messages, true, TransferEnd{TransferEnd::kEnded, exitCode});
      case ChildWait::kEndingSignal:
        process.EndChild();
        return PassOnMessages(process, &messages, true, TransferEnd{TransferEnd::kEndingSignal});
      case ChildWait::kLineClosed:
        process.EndChild();
        return PassOnMessages(process, &messages, true, TransferEnd{TransferEnd::kLineClosed});
      case ChildWait::kRunning:
        PassOnMessages(process, &messages, false, TransferEnd{});
        break;
    }
    uint64_t now = ProgressMark(services, watchedDirectory);
    if (now != mark) {
      mark = now;
      lastProgressMs = clock.NowMs();
    }
  }
}

bool TransferEndedWell(const TransferEnd& end, const std::string& name, const std::string& device,
                       int idleLimitMs) {
  switch (end.kind) {
    case TransferEnd::kEnded:
      if (end.exitCode == 0) return true;
      TellSysop(name + " ended with exit code " + std::to_string(end.exitCode) +
                ": the transfer failed");
      return false;
    case TransferEnd::kSilent: {
      int seconds = idleLimitMs / 1000;
      TellSysop("nothing came from the caller for " + std::to_string(seconds) +
                (seconds == 1 ? " second" : " seconds") + ": the transfer was ended");
      return false;
    }
    case TransferEnd::kEndingSignal:
      TellSysop("asked to end: the transfer was stopped");
      return false;
    case TransferEnd::kLineClosed:
      TellSysop("the caller's connection closed: the transfer was stopped");
      return false;
    case TransferEnd::kNotStarted:
      if (end.error == kDeviceUnavailable) {
        TellSysop("cannot open " + device + " (missing, not a serial device, or in use)");
      } else {
        TellSysop(name + " could not be started: " + ErrorMessage(end.error));
      }
      return false;
  }
  return false;
}

}  // namespace tarvolin
