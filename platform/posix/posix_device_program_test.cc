// Programs started on the caller's line (a device, here a pseudo-terminal slave; standard input
// and output; an inherited connection): run on a socket pair behind the relay, the line held
// and set while they run and put back after, and the waits and ends of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/codecs/port_table.h"
#include "platform/posix/posix.h"
#include "tests/child_process.h"
#include "tests/loopback_connection.h"
#include "tests/pseudo_terminal.h"

namespace tarvolin {
namespace {

// Passes every byte through unchanged and keeps what came each way. With `armOn` set, the
// first bytes from the program that hold it ask for a time `armAfterMs` later, at which the
// program is given `atTimeBytes`. With `passes` set, it says that it passes the program's
// bytes unchanged, and counts those the relay passes on without handing them over.
class RecordingFilter : public RelayFilter {
 public:
  explicit RecordingFilter(Clock& clock) : clock_(clock) {}
  void FromCaller(std::string_view wire, std::string* toProgram, std::string*) override {
    fromCaller.append(wire);
    toProgram->append(wire);
  }
  void FromProgram(std::string_view bytes, std::string* toCaller) override {
    fromProgram.append(bytes);
    toCaller->append(bytes);
    if (!armOn.empty() && fromProgram.find(armOn) != std::string::npos) {
      armOn.clear();
      wakeAt = clock_.NowMs() + armAfterMs;
    }
  }
  int64_t WakeAtMs() const override { return wakeAt; }
  bool PassesProgramBytes() const override { return passes; }
  void ProgramBytesPassed(uint64_t count) override { passed += count; }
  void AtTime(int64_t nowMs, std::string* toProgram) override {
    calledAt.push_back(nowMs);
    clockAtCall.push_back(clock_.NowMs());
    asked.push_back(wakeAt);
    toProgram->append(atTimeBytes);
    wakeAt = kNoWake;
  }

  std::string fromCaller, fromProgram;
  std::string armOn;
  int armAfterMs = 200;
  std::string atTimeBytes;
  int64_t wakeAt = kNoWake;
  std::vector<int64_t> calledAt, clockAtCall, asked;
  bool passes = false;
  uint64_t passed = 0;

 private:
  Clock& clock_;
};

struct RealPrograms {
  std::unique_ptr<Clock> clock = MakePosixClock();
  std::unique_ptr<ChildPrograms> programs = MakePosixChildPrograms(*clock);
  RecordingFilter filter{*clock};
};

// Whether another opener could take the device's lock now.
bool DeviceFree(const std::string& device) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  return free;
}

std::string EveryByteValue(size_t repeats) {
  std::string bytes;
  for (size_t i = 0; i < repeats; ++i) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

// Writes `bytes` to the test's own `fd` (made non-blocking), giving up after 60 s, so that a
// failing program never leaves the writer waiting.
void WriteAllTo(int fd, const std::string& bytes) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  long long deadline = testing::NowMs() + 60000;
  size_t done = 0;
  while (done < bytes.size() && testing::NowMs() < deadline) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    if (n < 0 && errno == EAGAIN) {
      struct pollfd ready = {fd, POLLOUT, 0};
      poll(&ready, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

// What comes on `fd` until `size` bytes have, the end, or 60 s.
std::string ReadCount(int fd, size_t size) {
  std::string got;
  long long deadline = testing::NowMs() + 60000;
  while (got.size() < size && testing::NowMs() < deadline) {
    struct pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The caller's end of a line and the program's view of it.
struct LineUnderTest {
  int callerWrite = -1;  // where the test writes as the caller
  int callerRead = -1;   // where it reads what the program sent
  std::string device;    // the device path; empty: the connection below
  int connectionIn = -1, connectionOut = -1;
  std::vector<int> owned;  // closed at the end
  std::unique_ptr<testing::PseudoTerminal> terminal;
  ~LineUnderTest() {
    for (int fd : owned) close(fd);
  }
};

enum class Kind { kDevice, kSocketConnection, kTerminalConnection, kPipeConnection };

void MakeLine(Kind kind, LineUnderTest* line) {
  if (kind == Kind::kDevice || kind == Kind::kTerminalConnection) {
    line->terminal = std::make_unique<testing::PseudoTerminal>(
        25, 80, kind == Kind::kDevice ? testing::PseudoTerminal::Mode::kRaw
                                      : testing::PseudoTerminal::Mode::kNormal);
    line->callerWrite = line->callerRead = line->terminal->MasterFd();
    if (kind == Kind::kDevice) {
      line->device = line->terminal->SlavePath();
    } else {
      int slave = open(line->terminal->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      line->owned.push_back(slave);
      line->connectionIn = line->connectionOut = slave;
    }
  } else if (kind == Kind::kSocketConnection) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    line->owned = {pair[0], pair[1]};
    line->callerWrite = line->callerRead = pair[0];
    line->connectionIn = line->connectionOut = pair[1];
  } else {
    int toProgram[2], fromProgram[2];
    ASSERT_EQ(pipe2(toProgram, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromProgram, O_CLOEXEC), 0);
    line->owned = {toProgram[0], toProgram[1], fromProgram[0], fromProgram[1]};
    line->callerWrite = toProgram[1];
    line->callerRead = fromProgram[0];
    line->connectionIn = toProgram[0];
    line->connectionOut = fromProgram[1];
  }
}

DeviceProgram OnLine(const LineUnderTest& line, std::vector<std::string> argv,
                     RelayFilter* filter) {
  DeviceProgram program{argv[0], argv, "", line.device, 9600};
  program.connectionIn = line.connectionIn;
  program.connectionOut = line.connectionOut;
  program.relay = filter;
  return program;
}

// The program writes back what it reads until it has read `size` bytes, then ends.
std::vector<std::string> EchoOf(size_t size) {
  return {"/usr/bin/head", "-c", std::to_string(size)};
}

// Writes `bytes` as the caller while `program` runs, and returns what came back once it has
// ended; *exitCode is its exit code.
std::string Exchange(ChildPrograms& programs, const DeviceProgram& program,
                     const LineUnderTest& line, const std::string& bytes, size_t expected,
                     int* exitCode) {
  if (programs.StartOnDevice(program) != kNoError) return "(not started)";
  std::thread writer([&] { WriteAllTo(line.callerWrite, bytes); });
  std::string got;
  std::thread reader([&] { got = ReadCount(line.callerRead, expected); });
  ChildWait wait = programs.WaitForChild(60000, exitCode);
  if (wait != ChildWait::kEnded) programs.EndChild();
  writer.join();
  reader.join();
  return got;
}

TEST(PosixDeviceProgram, RunsBehindTheRelayWithTheDeviceRawAndHeld) {
  testing::PseudoTerminal line;
  testing::TemporaryDirectory directory;
  RealPrograms real;
  ChildPrograms& programs = *real.programs;
  DeviceProgram program{"/bin/sh", {"/bin/sh", "-c", "read word; echo \"$word in $(pwd)\""},
                        directory.Path(), line.SlavePath(), 2400};
  program.relay = &real.filter;
  ASSERT_EQ(programs.StartOnDevice(program), 0);

  EXPECT_FALSE(DeviceFree(line.SlavePath())) << "held while the program runs";
  EXPECT_NE(line.SlaveExclusive(), std::optional<bool>(true))
      << "by the lock alone, which dies with its holders";
  int fd = open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  struct termios mode;
  ASSERT_EQ(tcgetattr(fd, &mode), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&mode), B2400);
  EXPECT_EQ(mode.c_cflag & (CSIZE | PARENB | CSTOPB | HUPCL | CRTSCTS | CLOCAL),
            static_cast<tcflag_t>(CS8 | CRTSCTS | CLOCAL))
      << "CLOCAL stays where there are no modem lines";
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(mode.c_iflag & (PARMRK | INPCK | IXON | ICRNL), 0u) << "bytes pass unmarked";

  line.Type("hello\n");
  int exitCode = -1;
  EXPECT_EQ(programs.WaitForChild(30000, &exitCode), ChildWait::kEnded);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(line.WaitFor("hello in " + directory.Path() + "\n", 5000)) << line.Output();
  EXPECT_EQ(real.filter.fromCaller, "hello\n") << "through the filter";
  EXPECT_TRUE(DeviceFree(line.SlavePath())) << "let go once the program has ended";
}

TEST(PosixDeviceProgram, BytesOfEveryValuePassBothWaysUnchanged) {
  const std::string bytes = EveryByteValue(1024);  // 256 KiB: more than any buffer on the way
  for (Kind kind : {Kind::kDevice, Kind::kSocketConnection, Kind::kTerminalConnection,
                    Kind::kPipeConnection}) {
    SCOPED_TRACE(static_cast<int>(kind));
    LineUnderTest line;
    MakeLine(kind, &line);
    int flagsBefore = line.connectionIn >= 0 ? fcntl(line.connectionIn, F_GETFL) : 0;
    RealPrograms real;
    int exitCode = -1;
    std::string back = Exchange(*real.programs, OnLine(line, EchoOf(bytes.size()), &real.filter),
                                line, bytes, bytes.size(), &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(back == bytes) << back.size() << " bytes came back";
    EXPECT_TRUE(real.filter.fromCaller == bytes);
    if (line.connectionIn >= 0) {
      EXPECT_EQ(fcntl(line.connectionIn, F_GETFL), flagsBefore) << "file flags left alone";
      EXPECT_EQ(fcntl(line.connectionOut, F_GETFD), FD_CLOEXEC) << "not closed";
    }
  }
}

// Starts `body` in a child process whose standard input and output are `in` and `out`, and
// whose exit code is what it returns. Called while this process runs no other thread, so that
// no lock is held in the child.
pid_t StartWithStandardIo(int in, int out, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    _exit(body());
  }
  return pid;
}

// The exit code of `pid`, or -1 when it has not ended within 60 s (it is then killed).
int ExitCodeWithin60s(pid_t pid) {
  long long deadline = testing::NowMs() + 60000;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (testing::NowMs() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PosixDeviceProgram, RelaysThisProcesssStandardInputAndOutput) {
  const std::string bytes = EveryByteValue(1024);
  LineUnderTest line;
  MakeLine(Kind::kPipeConnection, &line);
  pid_t child = StartWithStandardIo(line.connectionIn, line.connectionOut, [&] {
    RealPrograms real;
    std::vector<std::string> argv = EchoOf(bytes.size());
    DeviceProgram program{argv[0], argv, "", kStandardIoPort, 9600};
    program.relay = &real.filter;
    if (real.programs->StartOnDevice(program) != kNoError) return 10;
    int exitCode = -1;
    if (real.programs->WaitForChild(60000, &exitCode) != ChildWait::kEnded) return 11;
    return real.filter.fromCaller == bytes ? exitCode : 12;
  });
  ASSERT_GT(child, 0);
  std::thread writer([&] { WriteAllTo(line.callerWrite, bytes); });
  std::string back;
  std::thread reader([&] { back = ReadCount(line.callerRead, bytes.size()); });
  EXPECT_EQ(ExitCodeWithin60s(child), 0);
  writer.join();
  reader.join();
  EXPECT_TRUE(back == bytes) << back.size() << " bytes came back";
}

TEST(PosixDeviceProgram, AnInheritedTerminalIsRawForTheTransferAndAsBeforeAfter) {
  LineUnderTest line;
  MakeLine(Kind::kTerminalConnection, &line);
  struct termios before;
  ASSERT_EQ(tcgetattr(line.connectionIn, &before), 0);
  ASSERT_EQ(before.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  ASSERT_TRUE(before.c_iflag & ICRNL);
  RealPrograms real;
  ASSERT_EQ(real.programs->StartOnDevice(OnLine(line, {"/bin/cat"}, &real.filter)), 0);

  struct termios during;
  ASSERT_EQ(tcgetattr(line.connectionIn, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before));
  // A carriage return, an interrupt and a line's end pass as they are, with no echo.
  line.terminal->Type(std::string("a\r\x03\n\x7f", 5));
  int exitCode = -1;
  for (int i = 0; i < 600 && real.filter.fromProgram.size() < 5; ++i) {
    real.programs->WaitForChild(100, &exitCode);
  }
  EXPECT_TRUE(line.terminal->WaitFor(std::string("a\r\x03\n\x7f", 5), 5000));
  line.terminal->ReadQuiet(200, 2000);
  EXPECT_EQ(line.terminal->Output(), std::string("a\r\x03\n\x7f", 5));

  real.programs->EndChild();
  struct termios after;
  ASSERT_EQ(tcgetattr(line.connectionIn, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST(PosixDeviceProgram, AHangUpOfAnyLineIsToldOnceWhileTheProgramRuns) {
  struct Case {
    const char* name;
    Kind kind;
    std::function<void(LineUnderTest&)> hangUp;
  };
  auto closeCaller = [](LineUnderTest& line) {
    for (int& fd : line.owned) {
      if (fd == line.callerWrite || fd == line.callerRead) {
        close(fd);
        fd = -1;
      }
    }
  };
  const Case cases[] = {
      {"pseudo-terminal master closed under the device", Kind::kDevice,
       [](LineUnderTest& line) { line.terminal->HangUp(); }},
      {"pseudo-terminal master closed under an inherited terminal", Kind::kTerminalConnection,
       [](LineUnderTest& line) { line.terminal->HangUp(); }},
      {"socket peer closed", Kind::kSocketConnection, closeCaller},
      {"end of file on a pipe", Kind::kPipeConnection, closeCaller},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineUnderTest line;
    MakeLine(c.kind, &line);
    RealPrograms real;
    ASSERT_EQ(real.programs->StartOnDevice(OnLine(line, {"/bin/cat"}, &real.filter)), 0);
    int exitCode = -1;
    EXPECT_EQ(real.programs->WaitForChild(50, &exitCode), ChildWait::kRunning);
    c.hangUp(line);
    EXPECT_EQ(real.programs->WaitForChild(30000, &exitCode), ChildWait::kLineClosed);
    EXPECT_EQ(real.programs->WaitForChild(200, &exitCode), ChildWait::kRunning)
        << "told once; the program still runs";
    real.programs->EndChild();
    EXPECT_EQ(real.programs->WaitForChild(0, &exitCode), ChildWait::kEnded);
  }
}

// The door that started this process holds the write end of the pipe TARVOLIN_DOOR_ALIVE_FD
// names; its close, however the door ended, ends the wait as an ending signal does.
TEST(PosixDeviceProgram, TheDoorsPipeClosingEndsTheWaitAndIsNotPassedOn) {
  int alive[2];
  ASSERT_EQ(pipe2(alive, O_CLOEXEC), 0);
  setenv("TARVOLIN_DOOR_ALIVE_FD", std::to_string(alive[0]).c_str(), 1);
  LineUnderTest line;
  MakeLine(Kind::kDevice, &line);
  RealPrograms real;
  const std::string check = "[ -e /dev/fd/" + std::to_string(alive[0]) +
                            " ] && echo kept || echo dropped; exec cat";
  ASSERT_EQ(real.programs->StartOnDevice(OnLine(line, {"/bin/sh", "-c", check}, &real.filter)), 0);
  int exitCode = -1;
  EXPECT_EQ(real.programs->WaitForChild(50, &exitCode), ChildWait::kRunning);
  EXPECT_TRUE(line.terminal->WaitFor("dropped\n", 30000)) << line.terminal->Output();
  close(alive[1]);
  EXPECT_EQ(real.programs->WaitForChild(30000, &exitCode), ChildWait::kEndingSignal);
  real.programs->EndChild();
  unsetenv("TARVOLIN_DOOR_ALIVE_FD");
  close(alive[0]);
}

TEST(PosixDeviceProgram, ADoorsPipeVariableThatNamesNoOpenPipeIsIgnored) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  close(sockets[1]);  // a hang-up shows on the other end, as a closed pipe's would
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"a socket whose peer has gone", std::to_string(sockets[0])},
      {"not a number", "3x"},
      {"a number open on nothing", "999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("TARVOLIN_DOOR_ALIVE_FD", c.value.c_str(), 1);
    LineUnderTest line;
    MakeLine(Kind::kDevice, &line);
    RealPrograms real;
    ASSERT_EQ(real.programs->StartOnDevice(OnLine(line, {"/bin/cat"}, &real.filter)), 0);
    int exitCode = -1;
    EXPECT_EQ(real.programs->WaitForChild(200, &exitCode), ChildWait::kRunning);
    real.programs->EndChild();
  }
  unsetenv("TARVOLIN_DOOR_ALIVE_FD");
  close(sockets[0]);
}

TEST(PosixDeviceProgram, AResetConnectionIsAHangUp) {
  testing::LoopbackConnection connection;
  RealPrograms real;
  DeviceProgram program{"/bin/cat", {"/bin/cat"}, "", "", 9600};
  program.connectionIn = program.connectionOut = connection.ServerFd();
  program.relay = &real.filter;
  ASSERT_EQ(real.programs->StartOnDevice(program), 0);
  struct linger abortive = {1, 0};
  setsockopt(connection.ClientFd(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  connection.CloseClientFd();
  int exitCode = -1;
  EXPECT_EQ(real.programs->WaitForChild(30000, &exitCode), ChildWait::kLineClosed);
  EXPECT_EQ(real.programs->WaitForChild(200, &exitCode), ChildWait::kRunning);
  real.programs->EndChild();
}

TEST(PosixDeviceProgram, TheFilterIsGivenItsTimeWhileTheWaitGoesOn) {
  testing::PseudoTerminal line;
  RealPrograms real;
  // The program says it is ready, then ends once it has read a line: the filter, asked for its
  // time after those bytes, gives it that line 200 ms later, within the one long wait.
  real.filter.armOn = "ready";
  real.filter.atTimeBytes = "tick\n";
  DeviceProgram program{"/bin/sh",
                        {"/bin/sh", "-c", "echo ready; read word; echo \"got $word\""},
                        "",
                        line.SlavePath(),
                        9600};
  program.relay = &real.filter;
  ASSERT_EQ(real.programs->StartOnDevice(program), 0);
  int exitCode = -1;
  EXPECT_EQ(real.programs->WaitForChild(60000, &exitCode), ChildWait::kEnded);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(line.WaitFor("got tick", 5000)) << line.Output();
  ASSERT_EQ(real.filter.calledAt.size(), 1u);
  EXPECT_GE(real.filter.calledAt[0], real.filter.asked[0]) << "not before its time";
  EXPECT_GE(real.filter.clockAtCall[0], real.filter.asked[0]);
}

TEST(PosixDeviceProgram, WhatTheProgramWroteLastReachesTheLine) {
  testing::TemporaryDirectory directory;
  std::string bytes = EveryByteValue(4096);  // 1 MiB, written at once as the program ends
  std::string file = directory.Write("last", bytes);
  for (Kind kind : {Kind::kDevice, Kind::kTerminalConnection}) {
    SCOPED_TRACE(static_cast<int>(kind));
    LineUnderTest line;
    MakeLine(kind, &line);
    RealPrograms real;
    int exitCode = -1;
    std::string got = Exchange(*real.programs, OnLine(line, {"/bin/cat", file}, &real.filter),
                               line, "", bytes.size(), &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(got == bytes) << got.size() << " bytes came";
  }
}

// A filter that passes the program's bytes unchanged lets them go from the program's output
// pipe to a device of our own, counted but never given to the filter; on an inherited line
// they still pass through the filter. Either way every byte value arrives,
// both ways, and what the program wrote as it ended arrives whole.
TEST(PosixDeviceProgram, BytesPassedUnchangedArriveWholeAndCounted) {
  testing::TemporaryDirectory directory;
  const std::string last = EveryByteValue(4096);  // 1 MiB, written at once as the program ends
  const std::string file = directory.Write("last", last);
  const std::string echoed = EveryByteValue(1024);
  struct Case {
    Kind kind;
    bool piped;
  };
  for (Case c : {Case{Kind::kDevice, true}, Case{Kind::kTerminalConnection, false},
                 Case{Kind::kSocketConnection, false}}) {
    for (bool echo : {false, true}) {
      SCOPED_TRACE(static_cast<int>(c.kind) * 10 + echo);
      const std::string& bytes = echo ? echoed : last;
      LineUnderTest line;
      MakeLine(c.kind, &line);
      RealPrograms real;
      real.filter.passes = true;
      std::vector<std::string> argv = echo ? EchoOf(bytes.size())
                                           : std::vector<std::string>{"/bin/cat", file};
      int exitCode = -1;
      std::string got = Exchange(*real.programs, OnLine(line, argv, &real.filter), line,
                                 echo ? bytes : "", bytes.size(), &exitCode);
      EXPECT_EQ(exitCode, 0);
      EXPECT_TRUE(got == bytes) << got.size() << " bytes came";
      EXPECT_EQ(real.filter.passed, c.piped ? bytes.size() : 0);
      EXPECT_EQ(real.filter.fromProgram.size(), c.piped ? 0 : bytes.size());
      if (echo) {
        EXPECT_TRUE(real.filter.fromCaller == bytes);
      }
    }
  }
}

// Starts `yes`, which writes without end, on a device of its own behind a filter that passes
// its bytes unchanged, so that they go from its output pipe to the line.
void StartEndlessWriterPiped(LineUnderTest* line, RealPrograms* real) {
  MakeLine(Kind::kDevice, line);
  real->filter.passes = true;
  ASSERT_EQ(real->programs->StartOnDevice(OnLine(*line, {"/usr/bin/yes"}, &real->filter)), 0);
}

// A program that goes on writing into its output pipe after the device hung up is not left
// waiting for room: the hang-up is told once, what it writes is dropped, and it still ends when
// told to.
TEST(PosixDeviceProgram, AHangUpUnderPipedBytesIsToldOnce) {
  LineUnderTest line;
  RealPrograms real;
  ASSERT_NO_FATAL_FAILURE(StartEndlessWriterPiped(&line, &real));
  int exitCode = -1;
  EXPECT_EQ(real.programs->WaitForChild(50, &exitCode), ChildWait::kRunning);
  line.terminal->HangUp();
  EXPECT_EQ(real.programs->WaitForChild(30000, &exitCode), ChildWait::kLineClosed);
  uint64_t passedAtHangUp = real.filter.passed;
  EXPECT_GT(passedAtHangUp, 0u);
  EXPECT_EQ(real.programs->WaitForChild(200, &exitCode), ChildWait::kRunning)
      << "told once; the program still runs";
  EXPECT_EQ(real.filter.passed, passedAtHangUp) << "nothing counted after the hang-up";
  real.programs->EndChild();
  EXPECT_EQ(real.programs->WaitForChild(0, &exitCode), ChildWait::kEnded);
}

// The processor time this thread has used, in milliseconds.
double ThreadProcessorMs() {
  struct rusage usage;
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// A caller's program that takes 4 KiB every 5 ms has the relay asleep between its reads: it
// writes once each time the line has room, and tries no write before poll says so.
TEST(PosixDeviceProgram, ASlowReaderOfPipedBytesCostsTheWaitLittleProcessorTime) {
  LineUnderTest line;
  RealPrograms real;
  ASSERT_NO_FATAL_FAILURE(StartEndlessWriterPiped(&line, &real));
  std::atomic<bool> reading{true};
  std::thread reader([&] {
    char buffer[4096];
    while (reading) {
      struct pollfd ready = {line.callerRead, POLLIN, 0};
      if (poll(&ready, 1, 100) > 0 && read(line.callerRead, buffer, sizeof buffer) <= 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  int exitCode = -1;
  EXPECT_EQ(real.programs->WaitForChild(100, &exitCode), ChildWait::kRunning);
  uint64_t passedBefore = real.filter.passed;
  double before = ThreadProcessorMs();
  EXPECT_EQ(real.programs->WaitForChild(2000, &exitCode), ChildWait::kRunning);
  double used = ThreadProcessorMs() - before;
  reading = false;
  reader.join();
  EXPECT_GT(real.filter.passed, passedBefore) << "the reader took bytes all along";
  // Asleep between the reads, the wait used about 10 ms here (13 to 15 under the sanitizers or
  // the emulator); a relay that tried on after each read, about 90 ms.
  EXPECT_LT(used, 64.0) << "milliseconds of processor time in two seconds of waiting";
  line.terminal->HangUp();  // nothing waits for the line to take what the pipe still holds
  real.programs->EndChild();
}

TEST(PosixDeviceProgram, ADeviceOrProgramThatFailsStartsNothing) {
  testing::PseudoTerminal line;
  testing::TemporaryDirectory directory;
  std::string plain = directory.Write("plain", "data");
  RealPrograms real;
  ChildPrograms& programs = *real.programs;
  auto on = [&](std::string path, std::string device, int speed, std::string in = "") {
    DeviceProgram program{path, {path}, in, device, speed};
    program.relay = &real.filter;
    return program;
  };
  EXPECT_EQ(programs.StartOnDevice(on("/bin/cat", "/dev/null", 2400)), 68);
  EXPECT_EQ(programs.StartOnDevice(on("/bin/cat", line.SlavePath(), 14400)), 68);
  EXPECT_EQ(programs.StartOnDevice(on(plain, line.SlavePath(), 2400)), 5);
  EXPECT_EQ(programs.StartOnDevice(on("/bin/cat", line.SlavePath(), 2400, directory.Path() + "/none")),
            5);
  DeviceProgram unrelayed = on("/bin/cat", line.SlavePath(), 2400);
  unrelayed.relay = nullptr;
  EXPECT_EQ(programs.StartOnDevice(unrelayed), 5) << "a relay is required";
  EXPECT_TRUE(DeviceFree(line.SlavePath()));
  int exitCode = -1;
  EXPECT_EQ(programs.WaitForChild(0, &exitCode), ChildWait::kEnded);
}

}  // namespace
}  // namespace tarvolin
