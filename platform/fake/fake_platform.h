// In-memory stand-ins for the platform, for tests: they record what was done and can be told
// to fail. FakePlatform bundles one of each and installs them for its lifetime.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/fake_serial_port.h"
#include "platform/platform.h"

namespace tarvolin {

// A clock that moves only when told to, or when the program sleeps or waits on it.
class FakeClock : public Clock {
 public:
  int64_t NowMs() override { return now; }
  void SleepMs(int64_t ms) override { now += ms > 0 ? ms : 0; }
  int64_t now = 1000000;
};

// Files kept in memory by host path; directories are the given ones plus every parent of a
// file. `failNext` makes the next call of an operation fail with a run-time error number.
class FakeFileSystem : public FileSystem {
 public:
  enum Operation {
    kOpen, kRead, kWrite, kSync, kClose, kRemove, kRename, kCheckWritable, kCreateBeside,
    kCreatePrivateDirectory, kRemoveTree, kSetPlainPermissions, kSetTimesToNow
  };

  std::map<std::string, std::string> files;  // host path -> bytes
  std::set<std::string> readOnly;            // host paths that may not be written or removed
  std::set<std::string> directories;         // extra (empty) directories
  std::set<std::string> unlistable;          // directories whose listing fails
  std::map<std::string, std::string> links;  // host path -> the absolute path it points to
  std::map<Operation, int> failNext;         // operation -> error number, used once
  int64_t capacity = -1;                     // bytes the disk takes in all; -1 without limit
  int readCalls = 0;                         // Read calls made, to check buffering
  bool askedToEnd = false;                   // Read answers kAskedToEnd, as after SIGTERM
  std::vector<std::string> log;              // "open PATH", "create PATH", "remove PATH", ...
  std::string currentDirectory = "/work";

  // Adds a file, with every directory above it.
  void AddFile(const std::string& path, const std::string& bytes);
  bool IsOpen(const std::string& path) const;
  int OpenCount() const { return static_cast<int>(open_.size()); }

  int OpenForReading(const std::string& hostPath, FileHandle* file) override;
  int Read(FileHandle file, char* buffer, size_t capacity, size_t* got) override;
  int Write(FileHandle file, const char* data, size_t size) override;
  int Sync(FileHandle file) override;
  int Close(FileHandle file) override;
  int Remove(const std::string& hostPath) override;
  int Rename(const std::string& from, const std::string& to) override;
  int CheckWritable(const std::string& hostPath) override;
  // Follows `links`; only these paths are links.
  int FollowLinks(const std::string& hostPath, std::string* target) override;
  // The new file is named after the old one with ".new-" and a running number.
  int CreateBeside(const std::string& hostPath, std::string* newPath, FileHandle* file) override;
  // The new directory is `prefix` with a running number; it is held while its handle is open.
  int CreatePrivateDirectory(const std::string& prefix, std::string* newDir,
                             FileHandle* hold) override;
  // Removes every directory named `prefix` and more that is not held ("remove-tree DIR").
  void RemoveAbandonedDirectories(const std::string& prefix) override;
  int RemoveTree(const std::string& hostDir) override;
  // Only logged ("permissions PATH"): the fake keeps no permissions beyond `readOnly`.
  int SetPlainPermissions(const std::string& hostPath) override;
  // Only logged ("times PATH"): the fake keeps no times.
  int SetTimesToNow(const std::string& hostPath) override;
  bool ListDirectory(const std::string& hostDir, std::vector<std::string>* names) override;
  bool Exists(const std::string& hostPath) override;
  bool IsDirectory(const std::string& hostPath) override;
  bool IsRegularFile(const std::string& hostPath) override;
  // The fake has no links: a file of `files` below `hostDir`.
  bool IsRegularFileWithin(const std::string& hostPath, const std::string& hostDir) override;
  int64_t FileSize(const std::string& hostPath) override;
  std::string CurrentDirectory() override { return currentDirectory; }

 private:
  struct OpenFile {
    std::string path;
    size_t position = 0;
    bool writing = false;
  };
  int TakeFailure(Operation operation);
  std::string Absolute(const std::string& path) const;
  int64_t UsedBytes() const;
  std::map<FileHandle, OpenFile> open_;
  FileHandle nextHandle_ = 3;
  int nextBeside_ = 1;
};

// Standard input and output: typed bytes queued in `input`, written bytes gathered in
// `output`. Waiting for input that is not there moves the clock on to the time-out; waiting
// without limit for input that never comes is the end of the input.
class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(FakeClock& clock) : clock_(clock) {}
  bool inputIsTerminal = true;
  bool outputIsTerminal = true;
  int rows = 25;
  int columns = 80;
  bool sizeKnown = true;
  bool rawMode = false;
  int rawModeEntered = 0;
  std::deque<unsigned char> input;
  std::string output;
  int discards = 0;
  // Keys the person types once the program has dropped what was typed before (the key pause
  // drops typed-ahead keys first).
  std::string typedAfterDiscard;
  // Keys typed while the program waits: each time it waits without limit and nothing is
  // there, the next of these arrives (typed ahead are the ones in `input`).
  std::deque<std::string> typedLater;

  void Type(const std::string& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

  bool InputIsTerminal() override { return inputIsTerminal; }
  bool OutputIsTerminal() override { return outputIsTerminal; }
  void Write(std::string_view bytes) override { output.append(bytes); }
  bool Size(int* r, int* c) override;
  void EnterRawMode() override;
  void RestoreMode() override { rawMode = false; }
  Read ReadByte(int timeoutMs, unsigned char* byte) override;
  void DiscardInput() override;

 private:
  FakeClock& clock_;
};

class FakeEnvironment : public Environment {
 public:
  std::map<std::string, std::string> variables;
  std::optional<std::string> Get(const std::string& name) override;
};

// Exiting throws a FakeExit, which the test catches.
struct FakeExit {
  int code;
};

// Programs "run" by recording their path and arguments; `programs` are the ones on PATH (name
// -> path), `outcome` what starting gives, `duringRun` what a run does meanwhile.
class FakeProcess : public Process {
 public:
  struct Run {
    std::string path;
    std::vector<std::string> arguments;
  };
  std::vector<Run> runs;
  std::map<std::string, std::string> programs;
  StartOutcome outcome = StartOutcome::kRan;
  std::function<void()> duringRun;

  [[noreturn]] void Exit(int code) override { throw FakeExit{code}; }
  void CatchEndingSignals() override {}
  StartOutcome RunAndWait(const std::string& path,
                          const std::vector<std::string>& arguments) override;
  std::optional<std::string> FindProgram(const std::string& name) override;
  std::string errorOutput;  // what went to standard error
  void WriteError(std::string_view bytes) override { errorOutput.append(bytes); }

  // The program started on a device is recorded in `deviceRuns`; starting gives
  // `deviceStartError`, and `duringRun` runs as it starts. On the fake clock (`clock`, set by
  // FakePlatform) it reads one byte a millisecond for `childReadsForMs` (-1: all the time it
  // runs), ends by itself with `childExitCode` once `childRunsForMs` have passed (-1: never),
  // and the ending signal arrives `endingSignalAfterMs` after its start (-1: never). A wait
  // moves the clock on to the first of these or its time-out, then runs `duringWait` (what
  // the program does meanwhile) unless the program has ended. `childEnded` counts EndChild.
  // `childMessages` is what it writes on its standard error, all given out at the next
  // TakeChildMessages.
  std::vector<DeviceProgram> deviceRuns;
  std::function<void()> duringWait;
  int deviceStartError = 0;
  int64_t childReadsForMs = -1;
  int64_t childRunsForMs = 0;
  int childExitCode = 0;
  int64_t endingSignalAfterMs = -1;
  bool childBytesUnknown = false;
  int childEnded = 0;
  std::string childMessages;
  FakeClock* clock = nullptr;

  int StartOnDevice(const DeviceProgram& program) override;
  ChildWait WaitForChild(int timeoutMs, int* exitCode) override;
  std::string TakeChildMessages() override { return std::exchange(childMessages, {}); }
  std::optional<uint64_t> ChildBytesRead() override;
  void EndChild() override;

 private:
  bool childRunning_ = false;
  int64_t childStartMs_ = 0;
};

struct FakePlatform {
  FakePlatform();
  FakeClock clock;
  FakeFileSystem files;
  FakeTerminal terminal{clock};
  FakeEnvironment environment;
  FakeProcess process;
  FakeSerialPort serialPort{clock};
  FakeTerminal consoleBesideCaller{clock};  // the console when the caller is on stdio
  Platform platform;
  ScopedPlatform installed;
};

}  // namespace tarvolin
