#include "dsz/transfer_files.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "common/dsz_exit_codes.h"
#include "common/errors.h"
#include "dsz/dsz_message.h"
#include "dsz/progress_line.h"
#include "dsz/watched_transfer.h"

namespace tarvolin {
namespace {

std::optional<std::string> Lrzsz(const TransferServices& services, const std::string& name) {
  std::optional<std::string> path = services.programs.FindProgram(name);
  if (!path) TellSysop(services.thisProcess, name + " was not found on PATH (it comes with lrzsz)");
  return path;
}

// `path` started with `arguments` in `directory` on `line`, with `environment` over ours.
DeviceProgram OnLine(const TransferLine& line, const std::string& path,
                     std::vector<std::string> arguments, const std::string& directory,
                     std::vector<std::string> environment) {
  DeviceProgram program{path, std::move(arguments), directory, line.device, line.bitsPerSecond,
                        std::move(environment)};
  program.connectionIn = line.connectionIn;
  program.connectionOut = line.connectionOut;
  return program;
}

// What is watched of a transfer of the file `hostFile` on `line`.
TransferWatch WatchOf(const TransferLine& line, const std::string& hostFile) {
  TransferWatch watch;
  watch.idleLimitMs = line.idleLimitMs;
  watch.name = hostFile.substr(hostFile.find_last_of('/') + 1);
  watch.console = line.console;
  return watch;
}

// Tells the SysOp what was moved: "sent NAME, N bytes in S s (RATE)".
void TellMoved(ThisProcess& process, const char* verb, const TransferWatch& watch, uint64_t bytes,
               int64_t ms) {
  TellSysop(process, std::string(verb) + " " + watch.name + ", " + std::to_string(bytes) +
                         " bytes in " + SecondsText(ms) + " (" + RateText(bytes, ms) + ")");
}

// The directory part of the host path `file`.
std::string DirectoryOf(const std::string& file) {
  size_t slash = file.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : file.substr(0, slash);
}

// The size the caller's program announced for its file when `bytes` is none of the sizes it
// announced; nullopt when it announced none, or `bytes` is one of them.
std::optional<uint64_t> AnnouncedOtherSize(const std::vector<AnnouncedFile>& announced,
                                           uint64_t bytes) {
  std::optional<uint64_t> other;
  for (const AnnouncedFile& file : announced) {
    if (!file.size) continue;
    if (*file.size == bytes) return std::nullopt;
    other = file.size;
  }
  return other;
}

// Moves the one file rz left in `directory` to `turnFile`, with the permissions and the time
// of a file made now, and sets *bytes to its size: kDszDone. Otherwise, after telling why,
// kDszRefused when the caller offered more than that one file, when there is not exactly one
// regular file or when the turn file may not be replaced, and kDszFailed when nothing came or
// it cannot be moved.
int KeepReceivedFile(const TransferServices& services, const std::string& directory,
                     const std::string& turnFile, const TransferEnd& end, uint64_t* bytes) {
  ThisProcess& process = services.thisProcess;
  // One file offered (under one name, however often) whose name has a directory in it: rz
  // refuses it as it would a second file, and the caller is to hear which it was.
  bool oneName = !end.callersFiles.empty() &&
                 std::all_of(end.callersFiles.begin(), end.callersFiles.end(),
                             [&](const AnnouncedFile& file) {
                               return file.name == end.callersFiles.front().name;
                             });
  if (oneName && end.callersFiles.front().name.find('/') != std::string::npos) {
    TellSysop(process, "the caller's file name had a path in it; the file was not kept");
    return kDszRefused;
  }
  if (end.filesTakenUp > 1 || end.fileSkipped) {
    TellSysop(process, "the caller sent more than one file; none was kept");
    return kDszRefused;
  }
  FileSystem& files = services.files;
  std::vector<std::string> names;
  if (!files.ListDirectory(directory, &names)) {
    TellSysop(process, "cannot look into " + directory + "; " + turnFile + " was not written");
    return kDszFailed;
  }
  if (names.empty()) {
    TellSysop(process, "no file was received; " + turnFile + " was not written");
    return kDszFailed;
  }
  if (names.size() > 1) {
    TellSysop(process, "the caller sent " + std::to_string(names.size()) + " files; none was kept");
    return kDszRefused;
  }
  std::string received = directory + "/" + names[0];
  if (!files.IsRegularFile(received)) {
    TellSysop(process, "the caller's file name had a directory in it; the file was not kept");
    return kDszRefused;
  }
  if (ErrorNumber error = files.CheckWritable(turnFile)) {
    TellSysop(process, turnFile + " may not be replaced (" + ErrorMessage(error) +
                           "); the upload was not kept");
    return kDszRefused;
  }
  int64_t size = files.FileSize(received);
  *bytes = size > 0 ? static_cast<uint64_t>(size) : 0;
  // A sender that told the file's size and then ended it short has sent part of it.
  if (std::optional<uint64_t> announced = AnnouncedOtherSize(end.callersFiles, *bytes)) {
    TellSysop(process, "the caller's program announced " + std::to_string(*announced) +
                           " bytes and sent " + std::to_string(*bytes) + "; " + turnFile +
                           " was not written");
    return kDszFailed;
  }
  // The caller's program sends a mode and a time with the file; neither is kept.
  ErrorNumber error = files.SetPlainPermissions(received);
  if (error == kNoError) error = files.SetTimesToNow(received);
  if (error == kNoError) error = files.Rename(received, turnFile);
  if (error != kNoError) {
    TellSysop(process,
              "the upload could not be moved to " + turnFile + " (" + ErrorMessage(error) + ")");
    return kDszFailed;
  }
  return kDszDone;
}

}  // namespace

int SendResultFile(const TransferServices& services, const std::string& dosPath,
                   const std::string& resultFile, const TransferLine& line) {
  FileSystem& files = services.files;
  ThisProcess& process = services.thisProcess;
  if (!files.Exists(resultFile) || files.IsDirectory(resultFile)) {
    TellSysop(process,
              "no result file to send: " + dosPath + " (" + resultFile + ") does not exist");
    return kDszFailed;
  }
  // A link may lead anywhere, a device or a FIFO never ends: only a file of the game's own.
  if (!files.IsRegularFileWithin(resultFile, DirectoryOf(resultFile))) {
    TellSysop(process, "no result file to send: " + dosPath + " (" + resultFile +
                           ") is not a regular file in its directory");
    return kDszFailed;
  }
  std::optional<std::string> sz = Lrzsz(services, "sz");
  if (!sz) return kDszFailed;
  int64_t size = files.FileSize(resultFile);
  TransferWatch watch = WatchOf(line, resultFile);
  watch.size = size > 0 ? static_cast<uint64_t>(size) : 0;
  // sz speaks English, so that what it reports can be read.
  std::vector<std::string> arguments = {*sz, "--binary", "--try-8k"};
  if (line.escapeControls) arguments.push_back("--escape");
  arguments.push_back(resultFile);
  DeviceProgram program = OnLine(line, *sz, arguments, "", {"LC_ALL=C"});
  TransferEnd end = RunWatchedTransfer(services, program, *line.relay, watch);
  int result = FailureExitCode(process, end, "sz", line.device, line.idleLimitMs);
  if (result != kDszDone) return result;
  // The caller's program may decline the file (one of that name is there already), and sz
  // still ends with 0.
  if (end.fileSkipped || end.callerSkipped) {
    TellSysop(process, "the caller's program skipped " + watch.name + ": nothing was sent");
    return kDszSkipped;
  }
  TellMoved(process, "sent", watch, *watch.size, end.elapsedMs);
  return kDszDone;
}

int ReceiveTurnFile(const TransferServices& services, const std::string& turnFile,
                    const TransferLine& line) {
  FileSystem& files = services.files;
  ThisProcess& process = services.thisProcess;
  if (files.IsDirectory(turnFile)) {
    TellSysop(process, turnFile + " is a directory; nothing was received");
    return kDszFailed;
  }
  std::optional<std::string> rz = Lrzsz(services, "rz");
  if (!rz) return kDszFailed;
  // What an adapter that was killed during an upload left behind goes first.
  std::string prefix = turnFile + ".upload-";
  files.RemoveAbandonedDirectories(prefix);
  std::string directory;
  FileHandle hold = kNoFile;
  if (ErrorNumber error = files.CreatePrivateDirectory(prefix, &directory, &hold)) {
    TellSysop(process,
              "cannot make a directory beside " + turnFile + " (" + ErrorMessage(error) + ")");
    return kDszFailed;
  }
  // Restricted mode (never -U): rz refuses absolute names, "..", and dot-files. A second file
  // of a name rz already has gets a name of its own (--rename) instead of being skipped, and
  // rz speaks English, so that what it reports can be read.
  DeviceProgram program =
      OnLine(line, *rz, {*rz, "--binary", "--restricted", "--rename"}, directory, {"LC_ALL=C"});
  TransferWatch watch = WatchOf(line, turnFile);
  watch.uploadDirectory = directory;
  TransferEnd end = RunWatchedTransfer(services, program, *line.relay, watch);
  // rz reports a file it skipped as success: its exit code alone says too little.
  int result = FailureExitCode(process, end, "rz", line.device, line.idleLimitMs);
  uint64_t bytes = 0;
  if (result == kDszDone) result = KeepReceivedFile(services, directory, turnFile, end, &bytes);
  if (ErrorNumber error = files.RemoveTree(directory)) {
    TellSysop(process, "cannot remove " + directory + " (" + ErrorMessage(error) + ")");
  }
  files.Close(hold);
  if (result == kDszDone) TellMoved(process, "received", watch, bytes, end.elapsedMs);
  return result;
}

}  // namespace tarvolin
