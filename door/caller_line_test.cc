/*
 * Runs CallerLine against a fake serial port, clock, environment and terminal, and checks what
 * reaches the port and when. A test sets the port's state, schedules later changes with At, then
 * calls an operation whose waits move the fake clock until the change comes or a limit passes. The
 * checks then read the port's log for the order of steps, the bytes sent, the device still claimed
 * and the time gone by. The rows of a table share one fixture, so what one row leaves behind is
 * seen by the next unless it is reset or the line closed. Where an ending is expected, the line is
 * mostly built inside the lambda, so that its destructor has run by the time the results are
 * checked.
 */
#include "door/caller_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "common/console.h"
#include "common/ending.h"
#include "common/keyboard.h"
#include "common/program.h"
#include "platform/fake/fake_services.h"
#include "tests/outcome.h"
#include "tests/screen_model.h"

namespace tarvolin {
namespace {

using namespace std::string_literals;

constexpr char kSpec[] = "COM1: 2400,N,8,1";
// The steps of an open that succeeds, in order: RTS goes up only after the speed is set.
// ResumeLine is held to the same list.
const std::vector<std::string> kOpenLog = {"claim /dev/ttyS0", "dtr 1 rts 0", "speed 2400",
                                           "dtr 1 rts 1"};

class CallerLineTest : public ::testing::Test {
 protected:
  // The port as the fake starts it, for the next row of a table.
  void FreshPort() {
    // Resets only what is listed here. The clock, the bytes in `incoming`, the ending signal and
    // the environment carry over, so a table that touches those must deal with them itself, as
    // with Restart() for the clock.
    FakeSerialPort& port = fake.serialPort;
    port.devices = {"/dev/ttyS0", "/dev/ttyS1"};
    port.lines = ModemLines();
    // `room` is how many bytes the device still takes: SIZE_MAX never holds a send back, 0 leaves
    // every byte in the transmit queue.
    port.room = SIZE_MAX;
    port.outputPending = 0;
    port.hungUp = false;
    port.sent.clear();
    port.log.clear();
  }

  // Fake milliseconds since the fixture was built or Restart() was last called, so a wait of an
  // hour costs no real time.
  int64_t ElapsedMs() const { return fake.clock.now - start_; }
  void Restart() { start_ = fake.clock.now; }

  void OpenForReading() {
    line.OpenLine(kSpec, LineMode::kReading);
    fake.serialPort.log.clear();
  }

  // A line on the fake port, the break key of `keys` as its break check.
  CallerLine NewLine(Keyboard& keys) {
    // The fake port plays two parts, the serial port and the Telnet hand-over. The lambda keeps a
    // reference to `keys`, which must therefore outlive the line. CallerLine cannot be copied;
    // returning it works because the temporary is built directly in the caller's variable.
    return CallerLine(fake.serialPort, fake.serialPort, fake.clock, fake.environment,
                      [&keys] { return keys.BreakKeyTyped(); });
  }
  CallerLine NewLine() { return NewLine(keyboard); }

  // The order of these members matters: they are built from the top down and destroyed from the
  // bottom up. NewLine() runs while the fixture is being built and binds `keyboard`, so `line` has
  // to come after that as well.
  FakeServices fake;
  Console console{fake.terminal, fake.environment};
  Keyboard keyboard{fake.terminal};
  CallerLine line = NewLine();  // after `fake`: let go before the services go
  int64_t start_ = fake.clock.now;
};

TEST_F(CallerLineTest, OpensWithDtrThenRtsRaisedAndDoesNotWaitWhenDsrIsHigh) {
  fake.serialPort.lines.cts = false;  // neither CTS nor the carrier is awaited
  fake.serialPort.lines.dcd = false;
  // No CloseLine came just before this open, so what the device already holds is dropped and not
  // kept as a quick caller's answer.
  fake.serialPort.Type("typed before the open");
  line.OpenLine(kSpec, LineMode::kSending);
  EXPECT_EQ(fake.serialPort.log, kOpenLog);
  EXPECT_EQ(fake.serialPort.claimed, "/dev/ttyS0");
  EXPECT_EQ(ElapsedMs(), 0);
  EXPECT_FALSE(line.InputWaiting()) << "what the receiver held is gone";
}

TEST_F(CallerLineTest, PortTableNamesTheDevice) {
  struct Case {
    const char* lineSpec;
    std::map<std::string, std::string> environment;
    const char* device;
  } cases[] = {
      {"COM1: 2400,N,8,1", {}, "/dev/ttyS0"},
      {"com2:300,N,8,1", {}, "/dev/ttyS1"},
      {"COM1: 2400,N,8,1", {{"TARVOLIN_COM1", "/dev/pts/7"}}, "/dev/pts/7"},
  };
  // The overriding device must exist in the fake too, or the claim would fail with 68 before the
  // name could be compared.
  fake.serialPort.devices.insert("/dev/pts/7");
  for (const Case& c : cases) {
    fake.environment.variables = c.environment;
    line.OpenLine(c.lineSpec, LineMode::kReading);
    EXPECT_EQ(fake.serialPort.claimed, c.device) << c.lineSpec;
    // Without this the next row's OpenLine would raise 55, the line being open already.
    line.CloseLine();
  }
}

TEST_F(CallerLineTest, OpeningErrors) {
  // The log shows how far each open got. A bad LineSpec stops before the port is touched, a speed
  // the line cannot run at is found only after the claim and so needs the release, and a claim
  // that failed has nothing to let go.
  struct Case {
    const char* name;
    const char* lineSpec;
    bool com2Empty;
    bool deviceMissing;
    ErrorNumber error;
    std::vector<std::string> log;
  } cases[] = {
      {"NotALineSpecLeavesThePortAlone", "COM3: 2400,N,8,1", false, false, kBadFileName, {}},
      {"SpeedOutsideTheTableLetsThePortGo", "COM1: 14400,N,8,1", false, false, kBadFileName,
       {"claim /dev/ttyS0", "dtr 1 rts 0", "dtr 0 rts 0", "release"}},
      {"NoSecondPort", "COM2: 2400,N,8,1", true, false, kDeviceUnavailable, {}},
      {"NoSuchDevice", "COM1: 2400,N,8,1", false, true, kDeviceUnavailable, {"claim /dev/ttyS0"}},
  };
  for (const Case& c : cases) {
    fake.serialPort.log.clear();
    fake.environment.variables.clear();
    if (c.com2Empty) fake.environment.variables["TARVOLIN_COM2"] = "";
    // /dev/ttyS1 is there in every row, so the COM2 row fails on the port table's entry and not
    // for want of a device.
    fake.serialPort.devices = {"/dev/ttyS1"};
    if (!c.deviceMissing) fake.serialPort.devices.insert("/dev/ttyS0");
    EXPECT_EQ(ErrorNumberOf([&] { line.OpenLine(c.lineSpec, LineMode::kSending); }), c.error) << c.name;
    EXPECT_EQ(fake.serialPort.log, c.log) << c.name;
    EXPECT_FALSE(line.IsOpen()) << c.name;
    EXPECT_EQ(fake.serialPort.claimed, "") << c.name;
  }
}

// A serial port (modem lines present) runs at the speeds of its table; a line without a
// speed of its own (a pseudo-terminal, a connection) opens at any speed a LineSpec names.
TEST_F(CallerLineTest, SpeedsOfASerialPortAndOfALineWithoutOne) {
  struct Case {
    const char* speed;
    bool modemLines;
    ErrorNumber error;
  } cases[] = {
      {"38400", true, kNoError},      {"57600", true, kNoError},  {"115200", true, kNoError},
      {"14400", true, kBadFileName},  {"0", true, kBadFileName},  {"38400", false, kNoError},
      {"115200", false, kNoError},    {"0", false, kNoError},     {"14400", false, kNoError},
      {"999999999", false, kNoError},
  };
  for (const Case& c : cases) {
    // Set before the open, because it decides whether the speed is held to the table: 14400 is
    // refused with modem lines and accepted without them.
    fake.serialPort.lines.present = c.modemLines;
    std::string lineSpec = std::string("COM1: ") + c.speed + ",N,8,1";
    EXPECT_EQ(ErrorNumberOf([&] { line.OpenLine(lineSpec, LineMode::kSending); }), c.error)
        << lineSpec;
    EXPECT_EQ(line.IsOpen(), c.error == kNoError) << lineSpec;
    // Does nothing after a row whose open failed; after the others it frees the line for the next
    // open.
    line.CloseLine();
  }
}

TEST_F(CallerLineTest, OpeningAnOpenLineFailsAndKeepsIt) {
  line.OpenLine(kSpec, LineMode::kSending);
  EXPECT_EQ(ErrorNumberOf([&] { line.OpenLine(kSpec, LineMode::kReading); }), kFileAlreadyOpen);
  EXPECT_TRUE(line.IsOpen());
  // The refused open asked for kReading. Had it changed the mode, this send would raise 54.
  line.SendText("still sending");
  EXPECT_EQ(fake.serialPort.sent, "still sending");
}

TEST_F(CallerLineTest, DsrLowMakesOpeningWaitTenSecondsAndFail) {
  fake.serialPort.lines.dsr = false;
  EXPECT_EQ(ErrorNumberOf([&] { line.OpenLine(kSpec, LineMode::kSending); }), kDeviceTimeout);
  // The modem lines are looked at once a tick, so the time-out may be noticed up to a tick off its
  // mark: with 55 ms, between 9945 and 10055.
  EXPECT_GE(ElapsedMs(), 10000 - kTickMs);
  EXPECT_LE(ElapsedMs(), 10000 + kTickMs);
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.serialPort.rts);
}

TEST_F(CallerLineTest, DsrRisingDuringTheWaitOpensTheLine) {
  fake.serialPort.lines.dsr = false;
  fake.serialPort.At(3000, [&] { fake.serialPort.lines.dsr = true; });
  line.OpenLine(kSpec, LineMode::kSending);
  EXPECT_TRUE(line.IsOpen());
  EXPECT_GE(ElapsedMs(), 3000);
  // DSR rises between two looks and is seen at the next one, at most one tick later.
  EXPECT_LE(ElapsedMs(), 3000 + kTickMs);
}

TEST_F(CallerLineTest, SendsTextUnchangedAndALoneCrAsLineEnd) {
  line.OpenLine(kSpec, LineMode::kSending);
  // The s suffix keeps the NUL inside the text; a plain C string would end there. The 14 bytes
  // before the run of x hold control codes that must pass untranslated, a CR LF pair among them.
  std::string text = "a\r\nb\tc\x08\x1B[1J\x1A\0\xFF"s + std::string(300, 'x');
  line.SendText(text);
  line.SendLineEnd();
  EXPECT_EQ(fake.serialPort.sent, text + "\r");
}

TEST_F(CallerLineTest, CtsLowForASecondFailsTheSendAndKeepsWhatIsQueued) {
  line.OpenLine(kSpec, LineMode::kSending);
  fake.serialPort.room = 2;
  line.SendText("abcdef");  // "ab" taken, "cdef" queued
  fake.serialPort.lines.cts = false;
  Restart();
  // The wait for CTS comes before the byte is queued, so "g" never enters the queue and is absent
  // from the final "abcdef".
  EXPECT_EQ(ErrorNumberOf([&] { line.SendText("g"); }), kDeviceTimeout);
  EXPECT_GE(ElapsedMs(), 1000 - kTickMs);
  EXPECT_LE(ElapsedMs(), 1000 + kTickMs);
  EXPECT_TRUE(line.IsOpen());
  fake.serialPort.lines.cts = true;
  // Both the room and CTS must be back before the close, or it would give up after 1000 ms with
  // "cdef" still unsent.
  fake.serialPort.room = SIZE_MAX;
  line.CloseLine();
  EXPECT_EQ(fake.serialPort.sent, "abcdef");
}

TEST_F(CallerLineTest, DsrLowWhileSendingFailsToo) {
  line.OpenLine(kSpec, LineMode::kSending);
  // DSR was high for the open and drops only now, so it is the wait before the byte that fails,
  // not the opening.
  fake.serialPort.lines.dsr = false;
  EXPECT_EQ(ErrorNumberOf([&] { line.SendLineEnd(); }), kDeviceTimeout);
  EXPECT_EQ(fake.serialPort.sent, "");
}

TEST_F(CallerLineTest, AFullTransmitQueueWaitsWithoutLimit) {
  line.OpenLine(kSpec, LineMode::kSending);
  fake.serialPort.room = 0;
  fake.serialPort.At(3600 * 1000, [&] { fake.serialPort.room = SIZE_MAX; });
  std::string text;
  // 700 bytes are more than the queue holds: with the device taking nothing, 512 fill it and the
  // 513th waits the whole hour. The repeating digits would show a lost or reordered byte.
  for (int i = 0; i < 700; ++i) text += static_cast<char>('0' + i % 10);
  line.SendText(text);
  EXPECT_GE(ElapsedMs(), 3600 * 1000);
  line.CloseLine();
  EXPECT_EQ(fake.serialPort.sent, text);
}

// On a line without modem lines the text waits in the transmit queue and goes out together
// at the next look at the line, or as soon as the queue is full; none of it is still queued
// when a wait begins.
TEST_F(CallerLineTest, WithoutModemLinesTextGoesOutTogetherAndBeforeAnyWait) {
  struct Case {
    const char* name;
    size_t length;
    std::function<void(CallerLine&)> look;
    bool waits;  // the look blocks until the caller's key
  } cases[] = {
      {"KeyWait", 40, [](CallerLine& l) { l.WaitForInput(-1); }, true},
      {"ReadChar", 40, [](CallerLine& l) { l.ReadChar(); }, true},
      {"InputWaiting", 40, [](CallerLine& l) { l.InputWaiting(); }, false},
      {"CloseLine", 40, [](CallerLine& l) { l.CloseLine(); }, false},
      {"SuspendLine", 40, [](CallerLine& l) { l.SuspendLine(); }, false},
      {"MoreThanTheQueueThenCloseLine", 700, [](CallerLine& l) { l.CloseLine(); }, false},
  };
  for (const Case& c : cases) {
    FreshPort();
    fake.serialPort.lines.present = false;
    // The mode restricts only the sends, so the looks that read work on this line too.
    line.OpenLine(kSpec, LineMode::kSending);
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    // Two calls, of 10 and 30 bytes, show that the gathering spans sends. In the long row, 10 and
    // 690, the first 512 go out when the queue fills and the other 188 stay for CloseLine.
    line.SendText(text.substr(0, 10));
    line.SendText(text.substr(10));
    // Held until the queue of 512 bytes is full.
    EXPECT_EQ(fake.serialPort.sent, text.substr(0, c.length > 512 ? 512 : 0)) << c.name;
    // Stays as it is if the event never runs, and then fails the comparison with the text.
    std::string sentWhenWaiting = "(no wait)";
    if (c.waits) {
      // Runs 10 ms into the wait. What was sent is recorded before the key is typed, since the key
      // ends the wait and a later record could not tell whether the text went out first.
      fake.serialPort.At(10, [&] {
        sentWhenWaiting = fake.serialPort.sent;
        fake.serialPort.Type("q");
      });
    }
    c.look(line);
    if (c.waits) {
      EXPECT_EQ(sentWhenWaiting, text) << c.name;
    }
    EXPECT_EQ(fake.serialPort.sent, text) << c.name;
    line.CloseLine();
  }
}

TEST_F(CallerLineTest, SendsAreRefusedOnALineForReadingOrNotOpen) {
  // A line that is not open gives 52 whatever its mode; 54 needs an open line.
  EXPECT_EQ(ErrorNumberOf([&] { line.SendText("x"); }), kBadFileNameOrNumber);
  line.OpenLine(kSpec, LineMode::kReading);
  EXPECT_EQ(ErrorNumberOf([&] { line.SendText("x"); }), kBadFileMode);
  EXPECT_EQ(ErrorNumberOf([&] { line.SendLineEnd(); }), kBadFileMode);
  EXPECT_EQ(fake.serialPort.sent, "");
}

TEST_F(CallerLineTest, ReadsTheBytesInOrder) {
  OpenForReading();
  EXPECT_FALSE(line.InputWaiting());
  // Neither 1Ah nor NUL ends the input: both must arrive as ordinary bytes. InputWaiting guards
  // the loop below, because ReadChar on an empty line would wait without limit.
  fake.serialPort.Type("q\x1A\0"s);
  std::string got;
  while (line.InputWaiting()) got += line.ReadChar();
  EXPECT_EQ(got, "q\x1A\0"s);
}

TEST_F(CallerLineTest, ReadCharWaitsForAByte) {
  OpenForReading();
  fake.serialPort.At(5000, [&] { fake.serialPort.Type("d"); });
  EXPECT_EQ(line.ReadChar(), "d");
  EXPECT_GE(ElapsedMs(), 5000);
}

TEST_F(CallerLineTest, LineErrorsAreLatchedAndReportedOnce) {
  // A byte with a framing error is read with its top bit set: 'A' is 41h and comes out as C1h. A
  // break reads as 80h, while the byte that comes with an overrun is unchanged.
  struct Case {
    const char* name;
    std::function<void(FakeSerialPort&)> arrive;
    std::vector<std::string> reads;  // "<57>" for an error
  } cases[] = {
      {"FramingError", [](FakeSerialPort& p) { p.TypeWithFramingError('A'); p.Type("b"); },
       {"<57>", "\xC1", "b"}},
      {"Break", [](FakeSerialPort& p) { p.SendBreak(); }, {"<57>", "\x80"}},
      {"Overrun", [](FakeSerialPort& p) { p.overrun = true; p.Type("c"); }, {"<57>", "c"}},
  };
  for (const Case& c : cases) {
    OpenForReading();
    c.arrive(fake.serialPort);
    // This look takes the bytes in and latches the error, but leaves the report to ReadChar.
    EXPECT_TRUE(line.InputWaiting()) << c.name << ": never an error here";
    std::vector<std::string> reads;
    while (line.InputWaiting()) {
      // When ReadChar raises, nothing is pushed here and the byte stays in the queue, so the next
      // pass reads it. The framing row gives "<57>", then C1h, then "b".
      ErrorNumber error = ErrorNumberOf([&] { reads.push_back(line.ReadChar()); });
      if (error) reads.push_back("<" + std::to_string(error) + ">");
    }
    EXPECT_EQ(reads, c.reads) << c.name;
    line.CloseLine();
  }
}

// The 512 bytes of the receive queue are the UART's buffer: it takes in what it has room for
// and the device keeps the rest for later. Bytes are taken from it without a look at the
// device until it is empty, so keys come in by the queue's room, not one for each key taken.
TEST_F(CallerLineTest, TheReceiveQueueTakesOnlyWhatItHasRoomForAndTheDeviceKeepsTheRest) {
  // With a queue of 512 the device keeps 0, 1 and 3488 bytes after the first look.
  for (size_t typedCount : {kLineQueueSize, kLineQueueSize + 1, size_t{4000}}) {
    OpenForReading();
    std::string typed;
    for (size_t i = 0; i < typedCount; ++i) typed += static_cast<char>('a' + i % 26);
    fake.serialPort.Type(typed);
    const size_t kept = typedCount - kLineQueueSize;
    std::string got;
    ErrorNumber error = kNoError;
    // Stops at `most`, at the first error or when nothing is waiting. The count is tested before
    // InputWaiting, so a full run of `most` ends without one more look.
    auto read = [&](size_t most) {
      for (size_t i = 0; i < most && error == kNoError && line.InputWaiting(); ++i) {
        error = ErrorNumberOf([&] { got += line.ReadChar(); });
      }
    };
    EXPECT_TRUE(line.InputWaiting());
    EXPECT_EQ(fake.serialPort.incoming.size(), kept) << typedCount;
    // 511 reads leave one byte in the queue. Taking the last one would let the next InputWaiting
    // find it empty and refill it from the device.
    read(kLineQueueSize - 1);
    EXPECT_EQ(fake.serialPort.incoming.size(), kept)
        << typedCount << ": taking from the queue left the device alone";
    read(typedCount);
    EXPECT_EQ(error, kNoError) << typedCount << ": no byte was lost";
    EXPECT_EQ(got, typed) << typedCount;
    line.CloseLine();
  }
}

// Lending the port loses what the queue held, as on the PC, where the UART kept its buffer
// full: the queue is topped up first, so that the transfer program finds in the device what
// follows the 512 bytes after the last key taken, however the keys before were read.
TEST_F(CallerLineTest, LendingThePortLeavesTheDeviceWhatFollowsAFullQueue) {
  std::string typed;
  // 251 does not divide 512, so a remainder that starts a whole queue too early or too late
  // differs from the expected one.
  for (size_t i = 0; i < 4000; ++i) typed += static_cast<char>(i % 251);
  // After 100 reads the queue still holds 412 bytes; SuspendLine tops it up with 100 more and
  // loses all 512, so the device is left with what starts at byte 612. With 0 taken the line has
  // not read the device at all before SuspendLine fills the queue.
  for (size_t taken : {size_t{0}, size_t{1}, size_t{100}, kLineQueueSize - 1, kLineQueueSize,
                       size_t{3000}, size_t{3600}}) {
    FreshPort();
    OpenForReading();
    fake.serialPort.Type(typed);
    std::string got;
    while (got.size() < taken && line.InputWaiting()) got += line.ReadChar();
    EXPECT_EQ(got, typed.substr(0, taken)) << taken;
    line.SuspendLine();
    std::string left;
    for (ReceivedByte byte : fake.serialPort.incoming) left += static_cast<char>(byte.value);
    // The min matters for 3600: 3600 + 512 is 4112, past the 4000 typed, and substr throws for a
    // start beyond the end. Nothing is left in that row.
    EXPECT_EQ(left, typed.substr(std::min(typed.size(), taken + kLineQueueSize))) << taken;
    // Taking the port back drops what is still in the device. FreshPort does not, so the next row
    // would otherwise begin with these bytes.
    line.ResumeLine();
    line.CloseLine();
  }
}

TEST_F(CallerLineTest, BytesTheDeviceLostToItsFullBufferLatchTheOverflow) {
  OpenForReading();
  fake.serialPort.overflow = true;
  fake.serialPort.Type("ab");
  EXPECT_TRUE(line.InputWaiting()) << "never an error here";
  // The report takes no byte with it: "a" and "b" are both still read afterwards.
  EXPECT_EQ(ErrorNumberOf([&] { line.ReadChar(); }), kCommunicationBufferOverflow);
  EXPECT_EQ(line.ReadChar(), "a") << "reported once";
  EXPECT_EQ(line.ReadChar(), "b");
}

TEST_F(CallerLineTest, ALineErrorClearsALatchedOverflowToo) {
  OpenForReading();
  fake.serialPort.TypeWithFramingError('x');
  fake.serialPort.overflow = true;
  fake.serialPort.Type("y");
  // One look takes in both bytes and sets both latches before anything is reported.
  line.InputWaiting();
  // The line error is reported first and clears the overflow as well; otherwise the next read
  // would raise 69 in place of giving F8h, which is 'x' (78h) with its top bit set.
  EXPECT_EQ(ErrorNumberOf([&] { line.ReadChar(); }), kDeviceIoError);
  EXPECT_EQ(line.ReadChar(), "\xF8");
  EXPECT_EQ(line.ReadChar(), "y");
}

TEST_F(CallerLineTest, ClosingALineThatIsNotOpenDoesNothing) {
  line.CloseLine();
  line.OpenLine(kSpec, LineMode::kSending);
  line.CloseLine();
  // Drops the entries of the real open and close, so that whatever the second close did would
  // stand alone.
  fake.serialPort.log.clear();
  line.CloseLine();
  EXPECT_TRUE(fake.serialPort.log.empty());
}

TEST_F(CallerLineTest, ClosingSendsWhatIsQueuedBeforeDtrAndRtsGoLow) {
  line.OpenLine(kSpec, LineMode::kSending);
  fake.serialPort.room = 2;
  line.SendText("abcdef");
  fake.serialPort.log.clear();
  // The 500 ms without room stay under the 1000 ms after which the close gives up. From then on
  // the queue can empty, but the device holds 4 bytes until 700, and DTR must not drop before
  // those are out.
  fake.serialPort.At(500, [&] {
    fake.serialPort.room = SIZE_MAX;
    fake.serialPort.outputPending = 4;  // the device then needs a moment to put them out
  });
  fake.serialPort.At(700, [&] { fake.serialPort.outputPending = 0; });
  line.CloseLine();
  EXPECT_EQ(fake.serialPort.sent, "abcdef");
  EXPECT_GE(ElapsedMs(), 700);
  // One "send" carries the four queued bytes; the two taken earlier were logged before the clear.
  EXPECT_EQ(fake.serialPort.log, (std::vector<std::string>{"send", "dtr 0 rts 0", "release"}));
  EXPECT_FALSE(line.IsOpen());
}

TEST_F(CallerLineTest, ClosingGivesUpOnQueuedBytesAfterASecond) {
  struct Case {
    const char* name;
    bool ctsLow;
    bool deviceStalled;
  } cases[] = {{"CtsLow", true, false}, {"DeviceTakesNothing", false, true}};
  for (const Case& c : cases) {
    FreshPort();
    line.OpenLine(kSpec, LineMode::kSending);
    fake.serialPort.room = 0;
    line.SendText("abc");
    fake.serialPort.lines.cts = !c.ctsLow;
    // Each row leaves one obstacle: with CTS low the device has room, and with the device stalled
    // CTS is high. Either alone must end the wait after about 1000 ms with "abc" dropped.
    if (!c.deviceStalled) fake.serialPort.room = SIZE_MAX;
    Restart();
    line.CloseLine();  // no error
    EXPECT_GE(ElapsedMs(), 1000 - kTickMs) << c.name;
    EXPECT_LE(ElapsedMs(), 1000 + kTickMs) << c.name;
    EXPECT_EQ(fake.serialPort.sent, "") << c.name;
    EXPECT_FALSE(fake.serialPort.dtr) << c.name;
    EXPECT_FALSE(line.IsOpen()) << c.name;
  }
}

TEST_F(CallerLineTest, TheKeyWaitWithoutALimitWaitsAndLeavesTheKeyboardAlone) {
  OpenForReading();
  // The line's break check reads this same terminal, so a key wait that asked it would find the
  // key.
  fake.terminal.Type("\x03");  // Ctrl+C at the local console
  fake.serialPort.At(3600 * 1000, [&] { fake.serialPort.Type("q"); });
  EXPECT_TRUE(line.WaitForInput(-1));
  EXPECT_GE(ElapsedMs(), 3600 * 1000);
  EXPECT_EQ(line.ReadChar(), "q");
  EXPECT_EQ(fake.terminal.input.size(), 1u) << "the keyboard was not read";
}

// The limit on a line without modem lines (one wait for the whole time) and on one whose
// carrier is followed once a tick: it passes exactly at its end, and a byte just before it
// is in time.
TEST_F(CallerLineTest, TheKeyWaitsLimitPassesAtItsEndAndNotBefore) {
  struct Case {
    const char* name;
    bool modemLines;
    int64_t byteAtMs;  // negative: none comes
    bool byteInTime;
    int64_t endsAtMs;
  } cases[] = {
      {"NoModemLinesNoByte", false, -1, false, 5000},
      {"NoModemLinesByteJustInTime", false, 4999, true, 4999},
      {"CarrierNoByte", true, -1, false, 5000},
      {"CarrierByteJustInTime", true, 4999, true, 4999},
  };
  for (const Case& c : cases) {
    FreshPort();
    fake.serialPort.lines.present = c.modemLines;
    OpenForReading();
    // At counts from the moment of the call, not from the start of the test, so later rows may
    // schedule theirs with the clock already advanced.
    if (c.byteAtMs >= 0) fake.serialPort.At(c.byteAtMs, [&] { fake.serialPort.Type("x"); });
    Restart();
    EXPECT_EQ(line.WaitForInput(5000), c.byteInTime) << c.name;
    // Exact, with no tick of tolerance, because the last wait is cut to the time left: with the
    // carrier followed every 55 ms, 90 ticks make 4950 and the final wait is 50.
    EXPECT_EQ(ElapsedMs(), c.endsAtMs) << c.name;
    line.CloseLine();
  }
}

TEST_F(CallerLineTest, AHangUpEndsTheDoorAndTheLineClosesOnTheWayOut) {
  struct Case {
    const char* name;
    std::function<void(FakeSerialPort&)> hangUp;
  } cases[] = {
      {"CarrierDrops", [](FakeSerialPort& p) { p.lines.dcd = false; }},
      {"DeviceHangsUp", [](FakeSerialPort& p) { p.hungUp = true; }},
  };
  for (const Case& c : cases) {
    FreshPort();
    fake.serialPort.At(60 * 1000, [&] { c.hangUp(fake.serialPort); });
    Restart();
    std::optional<EndingKind> ending = EndingOf([&] {
      // Built inside the lambda so that the ending unwinds past it and its destructor closes the
      // port before the checks below. The fixture's own line would still be alive then.
      CallerLine owned = NewLine();
      owned.OpenLine(kSpec, LineMode::kReading);
      owned.WaitForInput(-1);
    });
    EXPECT_EQ(ending, EndingKind::kHangUp) << c.name;
    EXPECT_LE(ElapsedMs(), 60 * 1000 + kTickMs) << c.name << ": the closing did not wait";
    EXPECT_FALSE(fake.serialPort.dtr) << c.name;
    EXPECT_FALSE(fake.serialPort.rts) << c.name;
    EXPECT_EQ(fake.serialPort.claimed, "") << c.name;
  }
}

TEST_F(CallerLineTest, ACarrierNeverSeenHighIsNoHangUp) {
  // Low before the open and ever after: a hang-up is a drop from high, so there is nothing to
  // notice and the wait goes on past the minute.
  fake.serialPort.lines.dcd = false;
  OpenForReading();
  fake.serialPort.At(60 * 1000, [&] { fake.serialPort.Type("x"); });
  EXPECT_TRUE(line.WaitForInput(-1));
  EXPECT_EQ(line.ReadChar(), "x");
}

TEST_F(CallerLineTest, AHangUpWhileSendingEndsTheDoorAtOnce) {
  line.OpenLine(kSpec, LineMode::kSending);
  line.SendText("What");
  // The hang-up falls between two sends. The second must notice it before handing over any of its
  // bytes, so only "What" is recorded.
  fake.serialPort.hungUp = true;
  EXPECT_EQ(EndingOf([&] { line.SendText(" would you like"); }), EndingKind::kHangUp);
  EXPECT_EQ(fake.serialPort.sent, "What");
}

TEST_F(CallerLineTest, ARequestToEndEndsTheKeyWaitWithTheLineClosed) {
  std::optional<EndingKind> ending = EndingOf([&] {
    CallerLine owned = NewLine();
    owned.OpenLine(kSpec, LineMode::kReading);
    fake.serialPort.log.clear();
    fake.serialPort.At(2000, [&] { fake.serialPort.endingSignal = true; });
    owned.WaitForInput(-1);
  });
  EXPECT_EQ(ending, EndingKind::kSignal);
  // No tolerance here: the request wakes the wait itself and is not left for the next tick.
  EXPECT_EQ(ElapsedMs(), 2000);
  EXPECT_EQ(fake.serialPort.log, (std::vector<std::string>{"dtr 0 rts 0", "release"}));
  EXPECT_EQ(console.ScreenRow(0), "") << "no message";
}

TEST_F(CallerLineTest, CtrlBreakDuringAModemLineWaitGivesTheBreakEnding) {
  // Holds OpenLine in its wait for DSR, which asks the break check on every pass.
  fake.serialPort.lines.dsr = false;
  fake.serialPort.At(2000, [&] { fake.terminal.Type("\x03"); });
  fake.terminal.typedLater = {"k"};
  // The fake console is a terminal: the key pause is made.
  EXPECT_EQ(RunProgram(Program::kDoor, fake.services(), fake.terminal,
                       [&](Session& session) {
                         // Uses the session's keyboard, not the fixture's, so that the break is
                         // seen through the keyboard RunProgram set up.
                         CallerLine owned = NewLine(session.keyboard);
                         owned.OpenLine(kSpec, LineMode::kSending);
                       }),
            0);
  // 3055 ms at most, far below the 10 s open time-out, so it was the break that ended the wait and
  // not DSR.
  EXPECT_LE(ElapsedMs(), 2000 + kTickMs + 1000);  // the pause before the key pause included
  testing::ScreenModel shown = testing::ScreenAfter(fake.terminal.output);
  EXPECT_EQ(shown.Row(0), "*Break*");
  EXPECT_EQ(shown.Row(1), "Hit any key to return to system");
  EXPECT_TRUE(fake.terminal.typedLater.empty()) << "the pause waited for a key";
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
}

TEST_F(CallerLineTest, SuspendLendsThePortWithDtrHighAndResumeTakesItBack) {
  OpenForReading();
  fake.serialPort.Type("unread");
  line.SuspendLine();
  EXPECT_EQ(fake.serialPort.log, (std::vector<std::string>{"dtr 1 rts 0", "release"}));
  EXPECT_TRUE(fake.serialPort.dtr);
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_TRUE(line.IsOpen());
  EXPECT_FALSE(line.InputWaiting());

  fake.serialPort.log.clear();
  // Arrives while the port is lent out; ResumeLine must drop it, or the door would read the
  // child's bytes as the caller's keys.
  fake.serialPort.Type("sent to the transfer program");
  line.ResumeLine();
  EXPECT_EQ(fake.serialPort.log, kOpenLog);
  EXPECT_FALSE(line.InputWaiting()) << "new, empty queues";
  fake.serialPort.Type("q");
  EXPECT_EQ(line.ReadChar(), "q");
  EXPECT_EQ(ErrorNumberOf([&] { line.SendText("x"); }), kBadFileMode) << "the same mode";
}

TEST_F(CallerLineTest, LendingATelnetConnectionHandsItsStateToTheChild) {
  OpenForReading();
  line.SuspendLine();
  EXPECT_FALSE(fake.environment.Get("TARVOLIN_TELNET_STATE")) << "no Telnet, no state";
  line.ResumeLine();
  // Set only after the first lending, so the state must be asked for anew each time the port is
  // lent.
  fake.serialPort.telnetState = "telnet1:yyyyyd-";
  line.SuspendLine();
  EXPECT_EQ(fake.environment.Get("TARVOLIN_TELNET_STATE"), "telnet1:yyyyyd-");
}

TEST_F(CallerLineTest, AResumeThatCannotTakeThePortBackLeavesTheLineClosedUnreported) {
  struct Case {
    const char* name;
    bool deviceGone;
    bool dsrLow;
  } cases[] = {{"DeviceGone", true, false}, {"NoDsr", false, true}};
  for (const Case& c : cases) {
    FreshPort();
    OpenForReading();
    line.SuspendLine();
    if (c.deviceGone) fake.serialPort.devices.clear();
    fake.serialPort.lines.dsr = !c.dsrLow;
    // The failure is not raised, so a caller learns of it only from IsOpen().
    EXPECT_EQ(ErrorNumberOf([&] { line.ResumeLine(); }), kNoError) << c.name;
    EXPECT_FALSE(line.IsOpen()) << c.name;
    if (!c.deviceGone) {
      EXPECT_FALSE(fake.serialPort.dtr) << c.name;
    }
    EXPECT_EQ(fake.serialPort.claimed, "") << c.name;
    fake.serialPort.log.clear();
    line.CloseLine();
    EXPECT_TRUE(fake.serialPort.log.empty()) << c.name;
  }
}

TEST_F(CallerLineTest, EveryEndingClosesAnOpenLine) {
  std::optional<EndingKind> ending = EndingOf([&] {
    CallerLine owned = NewLine();
    owned.OpenLine(kSpec, LineMode::kSending);
    fake.serialPort.room = 0;
    owned.SendText("bye");
    // Comes 100 ms into the destructor's wait, well inside the 1000 ms it allows a device that
    // takes nothing.
    fake.serialPort.At(100, [&] { fake.serialPort.room = SIZE_MAX; });
    EndProgram(EndingKind::kSignal);
  });
  EXPECT_EQ(ending, EndingKind::kSignal);
  EXPECT_EQ(fake.serialPort.sent, "bye") << "what was queued went out first";
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.serialPort.rts);
  EXPECT_EQ(fake.serialPort.claimed, "");
}

// An ending that comes while CloseLine waits for the queue still lets the queue go out (the
// closing on the way out takes no notice of a further request to end); a hang-up drops it.
TEST_F(CallerLineTest, AnEndingDuringCloseLinesWaitClosesTheLineOnTheWayOut) {
  struct Case {
    const char* name;
    std::function<void(FakeSerialPort&)> event;
    EndingKind ending;
    const char* sent;
  } cases[] = {
      {"RequestToEnd", [](FakeSerialPort& p) { p.endingSignal = true; }, EndingKind::kSignal,
       "bye"},
      {"HangUp", [](FakeSerialPort& p) { p.hungUp = true; }, EndingKind::kHangUp, ""},
  };
  for (const Case& c : cases) {
    FreshPort();
    // FreshPort leaves this flag alone, and once set it would end the next row's waits at once.
    fake.serialPort.endingSignal = false;
    Restart();
    std::optional<EndingKind> ending = EndingOf([&] {
      CallerLine owned = NewLine();
      owned.OpenLine(kSpec, LineMode::kSending);
      fake.serialPort.room = 0;
      owned.SendText("bye");
      fake.serialPort.At(100, [&] { c.event(fake.serialPort); });
      // At 100 the event ends CloseLine's wait with "bye" still queued, and the destructor takes
      // over. After a request to end it waits on, though the signal is still set, and sends at
      // 300; after a hang-up it does not wait, so nothing goes out.
      fake.serialPort.At(300, [&] { fake.serialPort.room = SIZE_MAX; });
      owned.CloseLine();
    });
    EXPECT_EQ(ending, c.ending) << c.name;
    EXPECT_EQ(fake.serialPort.sent, c.sent) << c.name;
    EXPECT_FALSE(fake.serialPort.dtr) << c.name;
    EXPECT_EQ(fake.serialPort.claimed, "") << c.name;
  }
}

}  // namespace
}  // namespace tarvolin
