#include "dsz/watched_transfer.h"

#include <algorithm>
#include <vector>

#include "common/dsz_exit_codes.h"
#include "common/errors.h"
#include "common/seconds_setting.h"
#include "dsz/dsz_message.h"
#include "dsz/program_messages.h"
#include "dsz/progress_line.h"

namespace tarvolin {
namespace {

constexpr int kLargestIdleSeconds = 86400;
constexpr int64_t kProgressLineEveryMs = 1000;
constexpr int kColumnsWhenUnknown = 80;

// The bytes of the files in `directory`.
uint64_t BytesIn(FileSystem& files, const std::string& directory) {
  uint64_t bytes = 0;
  std::vector<std::string> names;
  files.ListDirectory(directory, &names);
  for (const std::string& name : names) {
    int64_t size = files.FileSize(directory + "/" + name);
    if (size > 0) bytes += static_cast<uint64_t>(size);
  }
  return bytes;
}

// What has moved so far: the bytes of an upload's files, or what sz has sent.
uint64_t ProgressMark(const TransferServices& services, const TransferRelay& relay,
                      const TransferWatch& watch) {
  if (watch.uploadDirectory.empty()) return relay.BytesFromProgram();
  return BytesIn(services.files, watch.uploadDirectory);
}

// The progress line at the console, redrawn in place: a carriage return, the line, and an
// erase to the end of the row (ESC [K, which every terminal since the VT100 knows).
struct ConsoleLine {
  Terminal* console = nullptr;
  int64_t shownAtMs = -1;  // -1: not shown yet

  void Show(const TransferFigures& figures, int64_t nowMs) {
    int rows = 0, columns = kColumnsWhenUnknown;
    if (!console->Size(&rows, &columns)) columns = kColumnsWhenUnknown;
    console->Write("\r" + ProgressLine(figures, columns) + "\x1b[K");
    console->Flush();  // the console holds its output back until it is told to write it
    shownAtMs = nowMs;
  }
};

// What the SysOp is to see of the transfer now. A download's figure is what sz has sent
// toward the caller (with the protocol's own bytes, so it is held at the file's size), as sz
// writes no count of its own on a line that is not a terminal.
TransferFigures Figures(const TransferServices& services, const TransferWatch& watch,
                        const TransferRelay& relay, const ProgramMessages& messages,
                        int64_t elapsedMs) {
  TransferFigures figures{watch.name, 0, watch.size, elapsedMs};
  if (watch.uploadDirectory.empty()) {
    figures.done = std::min(relay.BytesFromProgram(), watch.size.value_or(UINT64_MAX));
  } else {
    figures.done = BytesIn(services.files, watch.uploadDirectory);
    figures.total = messages.bytesTotal;
  }
  return figures;
}

// Passes on what the program has written on its standard error since the last look; with
// `ended`, the rest of it too. The names the caller has offered so far are known first, as
// the program has read them before it writes them.
void PassOnMessages(const TransferServices& services, const TransferRelay& relay,
                    ProgramMessages* messages, bool ended) {
  messages->callerNames.clear();
  for (const AnnouncedFile& file : relay.CallersFiles()) {
    messages->callerNames.push_back(file.name);
  }
  std::string shown = ShowableLines(messages, services.programs.TakeChildMessages());
  if (ended) shown += RestOfMessages(messages);
  if (!shown.empty()) services.thisProcess.WriteError(shown);
}

// The base name of the program at `path`.
std::string ProgramName(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

int IdleLimitMs(Environment& environment, ThisProcess& process) {
  std::optional<std::string> setting = environment.Get("TARVOLIN_DSZ_IDLE_SECONDS");
  if (!setting) return kDefaultIdleSeconds * 1000;
  std::optional<int> seconds = SecondsSettingOf(*setting, kLargestIdleSeconds);
  if (!seconds || *seconds < 1) {
    TellSysop(process, "TARVOLIN_DSZ_IDLE_SECONDS=\"" + *setting +
                           "\" is not a number of seconds from 1 to " +
                           std::to_string(kLargestIdleSeconds) + "; using " +
                           std::to_string(kDefaultIdleSeconds));
    return kDefaultIdleSeconds * 1000;
  }
  return *seconds * 1000;
}

TransferEnd RunWatchedTransfer(const TransferServices& services, DeviceProgram program,
                               TransferRelay& relay, const TransferWatch& watch) {
  ChildPrograms& programs = services.programs;
  Clock& clock = services.clock;
  program.relay = &relay;
  if (ErrorNumber error = programs.StartOnDevice(program)) {
    return TransferEnd{TransferEnd::kNotStarted, 0, error};
  }
  ProgramMessages messages;
  messages.program = ProgramName(program.path);
  ConsoleLine line{watch.console};
  const int64_t startMs = clock.NowMs();
  // Ends the watch: the program's last messages passed on, the progress line finished.
  auto finish = [&](TransferEnd::Kind kind, int exitCode) {
    PassOnMessages(services, relay, &messages, true);
    TransferEnd end{kind, exitCode};
    end.elapsedMs = clock.NowMs() - startMs;
    if (line.shownAtMs >= 0) {
      line.Show(Figures(services, watch, relay, messages, end.elapsedMs), clock.NowMs());
      watch.console->Write("\n");
      watch.console->Flush();
    }
    end.filesTakenUp = messages.filesTakenUp;
    end.fileSkipped = messages.fileSkipped;
    end.nameRefused = messages.nameRefused;
    end.callerAborted = relay.CallerAborted();
    end.callerSkipped = relay.CallerSkipped();
    end.callersFiles = relay.CallersFiles();
    return end;
  };
  // Ends the program: what it wrote before is passed on, what it writes as it is ended
  // ("caught signal 15", its answer to the caller's abort) is its own business.
  auto stop = [&](TransferEnd::Kind kind) {
    if (kind != TransferEnd::kCancelled) PassOnMessages(services, relay, &messages, false);
    programs.EndChild();
    programs.TakeChildMessages();
    messages.line.clear();
    messages.held.clear();
    return finish(kind, 0);
  };

  // Looking a few times within the limit keeps the end close to it without waking often.
  const int lookEveryMs = std::clamp(watch.idleLimitMs / 4, 50, 1000);
  uint64_t mark = ProgressMark(services, relay, watch);
  int64_t lastProgressMs = startMs;
  for (;;) {
    int64_t quietMs = clock.NowMs() - lastProgressMs;
    if (quietMs >= watch.idleLimitMs) return stop(TransferEnd::kSilent);
    int exitCode = 0;
    int waitMs = static_cast<int>(std::min<int64_t>(lookEveryMs, watch.idleLimitMs - quietMs));
    switch (programs.WaitForChild(waitMs, &exitCode)) {
      case ChildWait::kEnded:
        return finish(TransferEnd::kEnded, exitCode);
      case ChildWait::kEndingSignal:
        return stop(TransferEnd::kEndingSignal);
      case ChildWait::kLineClosed:
        return stop(TransferEnd::kLineClosed);
      case ChildWait::kRunning:
        if (relay.CallerAborted()) return stop(TransferEnd::kCancelled);
        PassOnMessages(services, relay, &messages, false);
        break;
    }
    int64_t nowMs = clock.NowMs();
    uint64_t now = ProgressMark(services, relay, watch);
    if (now != mark) {
      mark = now;
      // A download's last progress is known to the millisecond, so that its limit is kept
      // to the millisecond too; an upload's file is looked at now.
      lastProgressMs = watch.uploadDirectory.empty() && relay.LastBytesFromProgramMs() >= 0
                           ? relay.LastBytesFromProgramMs()
                           : nowMs;
    }
    if (watch.console != nullptr &&
        (line.shownAtMs < 0 || nowMs - line.shownAtMs >= kProgressLineEveryMs)) {
      line.Show(Figures(services, watch, relay, messages, nowMs - startMs), nowMs);
    }
  }
}

int FailureExitCode(ThisProcess& process, const TransferEnd& end, const std::string& name,
                    const std::string& device, int idleLimitMs) {
  switch (end.kind) {
    case TransferEnd::kEnded:
      // sz may end with 0 after the caller's abort, the caller holding part of the file.
      if (end.callerAborted) {
        TellSysop(process, "the caller cancelled the transfer (" + name + " ended with exit code " +
                               std::to_string(end.exitCode) + ")");
        return kDszCancelled;
      }
      if (end.exitCode == 0) return kDszDone;
      if (end.nameRefused) {
        TellSysop(process,
                  "the caller's file name was refused (a path, or a name that begins with a "
                  "dot): nothing was kept");
        return kDszRefused;
      }
      TellSysop(process, name + " ended with exit code " + std::to_string(end.exitCode) +
                             ": the transfer failed");
      return kDszFailed;
    case TransferEnd::kSilent: {
      int seconds = idleLimitMs / 1000;
      std::string measured = name == "sz" ? "sz sent nothing toward the caller"
                                          : "nothing of the caller's file arrived";
      TellSysop(process, measured + " for " + std::to_string(seconds) +
                             (seconds == 1 ? " second" : " seconds") + ": the transfer was ended");
      return kDszIdle;
    }
    case TransferEnd::kCancelled:
      TellSysop(process, "the caller cancelled the transfer: " + name + " was stopped");
      return kDszCancelled;
    case TransferEnd::kEndingSignal:
      TellSysop(process, "asked to end: the transfer was stopped");
      return kDszAskedToEnd;
    case TransferEnd::kLineClosed:
      TellSysop(process, "the caller's connection closed: the transfer was stopped");
      return kDszLineClosed;
    case TransferEnd::kNotStarted:
      if (end.error == kDeviceUnavailable) {
        TellSysop(process, "cannot open " + device + " (missing, not a serial device, or in use)");
      } else {
        TellSysop(process, name + " could not be started: " + ErrorMessage(end.error));
      }
      return kDszFailed;
  }
  return kDszFailed;
}

}  // namespace tarvolin
