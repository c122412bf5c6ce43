#include "dsz/transfer_files.h"

#include <optional>
#include <vector>

#include "common/errors.h"
#include "dsz/dsz_message.h"
#include "dsz/watched_transfer.h"
#include "platform/platform.h"

namespace tarvolin {
namespace {

constexpr int kFailed = 1;

std::optional<std::string> Lrzsz(const std::string& name) {
  std::optional<std::string> path = Sys().process->FindProgram(name);
  if (!path) TellSysop(name + " was not found on PATH (it comes with lrzsz)");
  return path;
}

// Moves the one file rz left in `directory` to `turnFile`; false, after telling why, when
// there is not exactly one regular file or it cannot be moved.
bool KeepReceivedFile(const std::string& directory, const std::string& turnFile) {
  FileSystem& files = *Sys().files;
  std::vector<std::string> names;
  files.ListDirectory(directory, &names);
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
  ErrorNumber error = files.SetPlainPermissions(received);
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
  if (!Sys().files->Exists(resultFile) || Sys().files->IsDirectory(resultFile)) {
    TellSysop("no result file to send: " + dosPath + " (" + resultFile + ") does not exist");
    return kFailed;
  }
  std::optional<std::string> sz = Lrzsz("sz");
  if (!sz) return kFailed;
  DeviceProgram program{*sz, {*sz, "--binary", resultFile}, "", line.device, line.bitsPerSecond};
  TransferEnd end = RunWatchedTransfer(program, line.idleLimitMs, "");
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
  std::string directory;
  if (ErrorNumber error = files.CreatePrivateDirectory(turnFile + ".upload-", &directory)) {
    TellSysop("cannot make a directory beside " + turnFile + " (" + ErrorMessage(error) + ")");
    return kFailed;
  }
  // Restricted mode (never -U): rz refuses absolute names, "..", and dot-files.
  DeviceProgram program{*rz, {*rz, "--binary", "--restricted"}, directory, line.device,
                        line.bitsPerSecond};
  TransferEnd end = RunWatchedTransfer(program, line.idleLimitMs, directory);
  // rz reports a file it skipped as success: its exit code alone says too little.
  bool kept = TransferEndedWell(end, "rz", line.device, line.idleLimitMs) &&
              KeepReceivedFile(directory, turnFile);
  if (ErrorNumber error = files.RemoveTree(directory)) {
    TellSysop("cannot remove " + directory + " (" + ErrorMessage(error) + ")");
  }
  return kept ? 0 : kFailed;
}

}  // namespace tarvolin
