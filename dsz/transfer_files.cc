#include "dsz/transfer_files.h"

#include <optional>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "dsz/dsz_message.h"
#include "dsz/watched_transfer.h"
#include "platform/platform.h"

namespace tarvolin {
namespace {

// The installed platform's services for a watched transfer.
TransferServices Transfer() { return TransferServices{*Sys().process, *Sys().clock, *Sys().files}; }

constexpr int kFailed = 1;

std::optional<std::string> Lrzsz(const std::string& name) {
  std::optional<std::string> path = Sys().process->FindProgram(name);
  if (!path) TellSysop(name + " was not found on PATH (it comes with lrzsz)");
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
  program.relay = line.relay;
  return program;
}

// The directory part of the host path `file`.
std::string DirectoryOf(const std::string& file) {
  size_t slash = file.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : file.substr(0, slash);
}

// Moves the one file rz left in `directory` to `turnFile`, with the permissions and the time
// of a file made now; false, after telling why, when the caller offered more than that one
// file, when there is not exactly one regular file or when it cannot be moved.
bool KeepReceivedFile(const std::string& directory, const std::string& turnFile,
                      const TransferEnd& end) {
  if (end.filesTakenUp > 1 || end.fileSkipped) {
    TellSysop("the caller sent more than one file; none was kept");
    return false;
  }
  FileSystem& files = *Sys().files;
  std::vector<std::string> names;
  if (!files.ListDirectory(directory, &names)) {
    TellSysop("cannot look into " + directory + "; " + turnFile + " was not written");
    return false;
  }
  if (names.empty()) {
    TellSysop("no file was received; " + turnFile + " was not written");
    return false;
  }
  if (names.size() > 1) {
    TellSysop("the caller sent " + std::to_string(names.size()) + " files; none was kept");
    return false;
  }
  std::string received = directory + "/" + names[0];
  if (!files.IsRegularFile(received)) {
    TellSysop("the caller's file name had a directory in it; the file was not kept");
    return false;
  }
  if (ErrorNumber error = files.CheckWritable(turnFile)) {
    TellSysop(turnFile + " may not be replaced (" + ErrorMessage(error) +
              "); the upload was not kept");
    return false;
  }
  // The caller's program sends a mode and a time with the file; neither is kept.
  ErrorNumber error = files.SetPlainPermissions(received);
  if (error == kNoError) error = files.SetTimesToNow(received);
  if (error == kNoError) error = files.Rename(received, turnFile);
  if (error != kNoError) {
    TellSysop("the upload could not be moved to " + turnFile + " (" + ErrorMessage(error) + ")");
    return false;
  }
  return true;
}

}  // namespace

int SendResultFile(const std::string& dosPath, const std::string& resultFile,
                   const TransferLine& line) {
  FileSystem& files = *Sys().files;
  if (!files.Exists(resultFile) || files.IsDirectory(resultFile)) {
    TellSysop("no result file to send: " + dosPath + " (" + resultFile + ") does not exist");
    return kFailed;
  }
  // A link may lead anywhere, a device or a FIFO never ends: only a file of the game's own.
  if (!files.IsRegularFileWithin(resultFile, DirectoryOf(resultFile))) {
    TellSysop("no result file to send: " + dosPath + " (" + resultFile +
              ") is not a regular file in its directory");
    return kFailed;
  }
  std::optional<std::string> sz = Lrzsz("sz");
  if (!sz) return kFailed;
  DeviceProgram program = OnLine(line, *sz, {*sz, "--binary", resultFile}, "", {});
  TransferEnd end = RunWatchedTransfer(Transfer(), program, line.idleLimitMs, "");
  return TransferEndedWell(end, "sz", line.device, line.idleLimitMs) ? 0 : kFailed;
}

int ReceiveTurnFile(const std::string& turnFile, const TransferLine& line) {
  FileSystem& files = *Sys().files;
  if (files.IsDirectory(turnFile)) {
    TellSysop(turnFile + " is a directory; nothing was received");
    return kFailed;
  }
  std::optional<std::string> rz = Lrzsz("rz");
  if (!rz) return kFailed;
  // What an adapter that was killed during an upload left behind goes first.
  std::string prefix = turnFile + ".upload-";
  files.RemoveAbandonedDirectories(prefix);
  std::string directory;
  FileHandle hold = kNoFile;
  if (ErrorNumber error = files.CreatePrivateDirectory(prefix, &directory, &hold)) {
    TellSysop("cannot make a directory beside " + turnFile + " (" + ErrorMessage(error) + ")");
    return kFailed;
  }
  // Restricted mode (never -U): rz refuses absolute names, "..", and dot-files. A second file
  // of a name rz already has gets a name of its own (--rename) instead of being skipped, and
  // rz speaks English, so that what it reports can be read.
  DeviceProgram program =
      OnLine(line, *rz, {*rz, "--binary", "--restricted", "--rename"}, directory, {"LC_ALL=C"});
  TransferEnd end = RunWatchedTransfer(Transfer(), program, line.idleLimitMs, directory);
  // rz reports a file it skipped as success: its exit code alone says too little.
  bool kept = TransferEndedWell(end, "rz", line.device, line.idleLimitMs) &&
              KeepReceivedFile(directory, turnFile, end);
  if (ErrorNumber error = files.RemoveTree(directory)) {
    TellSysop("cannot remove " + directory + " (" + ErrorMessage(error) + ")");
  }
  files.Close(hold);
  return kept ? 0 : kFailed;
}

}  // namespace tarvolin
