// The real serial port on a pseudo-terminal, the device a BBS of today hands a door.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/posix.h"
#include "tests/pseudo_terminal.h"

namespace tarvolin {
namespace {

using namespace std::string_literals;
using testing::PseudoTerminal;

class PosixSerialPortTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has ended the test early, so the claim is let go before the members
  // are destroyed.
  void TearDown() override { port.Release(); }

  // Everything received until nothing more comes for a moment.
  std::vector<ReceivedByte> ReceiveAll() {
    std::vector<ReceivedByte> bytes;
    bool overrun = false;
    bool overflow = false;
    PortWait input;
    input.input = true;
    // The first bytes get up to 200 ms to arrive; after each successful read, 20 ms of silence
    // ends the loop.
    input.timeoutMs = 200;
    // A hang-up also wakes the wait with kLine, so HungUp is asked as well, or the loop would go
    // on to read a line that has ended.
    while (port.Wait(input) == PortWake::kLine && !port.HungUp()) {
      size_t before = bytes.size();
      port.Receive(SIZE_MAX, &bytes, &overrun, &overflow);
      // A wake that brought no byte ends the loop, which could otherwise spin on a line that keeps
      // reporting itself ready.
      if (bytes.size() == before) break;
      input.timeoutMs = 20;
    }
    EXPECT_FALSE(overrun);
    EXPECT_FALSE(overflow);
    return bytes;
  }

  // Whether another program could take the device for itself now.
  static bool OthersCanLock(const std::string& device) {
    // A flock lock belongs to the open file description, so this separate open conflicts with the
    // port's lock even inside one process. Closing it drops the trial lock again.
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return locked;
  }

  // The clock is declared before the port that is made with a reference to it, so it is destroyed
  // after it.
  std::unique_ptr<Clock> clock = MakePosixClock();
  std::unique_ptr<SerialPort> owned = MakePosixSerialPort(*clock);
  SerialPort& port = *owned;
  PseudoTerminal caller;
};

TEST_F(PosixSerialPortTest, ClaimsTheDeviceForItselfUntilReleased) {
  ASSERT_EQ(port.Claim(caller.SlavePath()), 0);
  EXPECT_FALSE(OthersCanLock(caller.SlavePath()));
  // A pseudo-terminal would keep the exclusive flag after a holder killed with SIGKILL.
  EXPECT_NE(caller.SlaveExclusive(), std::optional<bool>(true)) << "held by the lock alone";
  port.Release();
  EXPECT_TRUE(OthersCanLock(caller.SlavePath()));
}

TEST_F(PosixSerialPortTest, DevicesThatCannotBeClaimedAreUnavailable) {
  EXPECT_EQ(port.Claim("/dev/no-such-port"), 68);
  EXPECT_EQ(port.Claim("/dev/null"), 68) << "not a serial device";
  // This descriptor stands in for the other program: its lock conflicts with the port's own open
  // just as one from another process would.
  int other = open(caller.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(port.Claim(caller.SlavePath()), 68) << "held by another program";
  close(other);
}

TEST_F(PosixSerialPortTest, APseudoTerminalHasNoModemLinesAndCountsAsHigh) {
  ASSERT_EQ(port.Claim(caller.SlavePath()), 0);
  ModemLines lines = port.ReadModemLines();
  EXPECT_FALSE(lines.present);
  EXPECT_TRUE(lines.cts && lines.dsr && lines.dcd);
}

TEST_F(PosixSerialPortTest, BytesPassUnchangedBothWays) {
  ASSERT_EQ(port.Claim(caller.SlavePath()), 0);
  ASSERT_EQ(port.Configure(2400), 0);
  // The literal is split after the second FF because b is a hex digit and would be read as part of
  // the escape. The s suffix keeps the 00 from ending the string, which is 9 bytes long. CR, LF
  // and 1A are bytes a terminal in its usual mode may translate or act on.
  std::string bytes = "a\xFF\xFF" "b\0\xFF\r\n\x1A"s;
  EXPECT_EQ(port.Send(bytes), bytes.size());
  ASSERT_TRUE(caller.WaitFor(bytes, 2000));
  EXPECT_EQ(caller.Output(), bytes);

  caller.Type(bytes);
  std::string received;
  for (ReceivedByte byte : ReceiveAll()) {
    EXPECT_FALSE(byte.error);
    received += static_cast<char>(byte.value);
  }
  EXPECT_EQ(received, bytes) << "FF arrives once, 00 as it is";
}

TEST_F(PosixSerialPortTest, DroppingInputDropsWhatTheReceiverHeld) {
  ASSERT_EQ(port.Claim(caller.SlavePath()), 0);
  // Typed after the claim but before DropInput, so these bytes are the ones to be dropped; only
  // the x typed afterwards may come out.
  caller.Type("typed early");
  ASSERT_EQ(port.Configure(9600), 0);
  port.DropInput();
  caller.Type("x");
  std::vector<ReceivedByte> bytes = ReceiveAll();
  ASSERT_EQ(bytes.size(), 1u);
  EXPECT_EQ(bytes[0].value, 'x');
}

// A pseudo-terminal has no speed of its own: every speed configures it.
TEST_F(PosixSerialPortTest, APseudoTerminalTakesAnySpeed) {
  ASSERT_EQ(port.Claim(caller.SlavePath()), 0);
  for (int speed : {75, 300, 2400, 19200, 38400, 57600, 115200, 0, 14400}) {
    EXPECT_EQ(port.Configure(speed), 0) << speed;
  }
}

TEST_F(PosixSerialPortTest, WaitWakesForInputAndEndsAtItsTimeOut) {
  ASSERT_EQ(port.Claim(caller.SlavePath()), 0);
  ASSERT_EQ(port.Configure(2400), 0);
  PortWait input;
  input.input = true;
  input.timeoutMs = 1;
  EXPECT_EQ(port.Wait(input), PortWake::kDeadline);
  // The byte is typed before the wait begins, as nothing else in this single-threaded test could
  // wake it later.
  caller.Type("d");
  input.timeoutMs = -1;
  EXPECT_EQ(port.Wait(input), PortWake::kLine);
  EXPECT_FALSE(port.HungUp());
}

TEST_F(PosixSerialPortTest, TheOtherSideClosingIsAHangUp) {
  ASSERT_EQ(port.Claim(caller.SlavePath()), 0);
  ASSERT_EQ(port.Configure(2400), 0);
  caller.HangUp();
  PortWait input;
  input.input = true;
  // A hang-up has no wake value of its own here: it comes as kLine, like input, and HungUp tells
  // the two apart.
  EXPECT_EQ(port.Wait(input), PortWake::kLine);
  EXPECT_TRUE(port.HungUp());
  std::vector<ReceivedByte> bytes;
  bool overrun = false;
  bool overflow = false;
  // After the hang-up, receiving adds nothing and sending takes 0 bytes, so neither call reports
  // an error by itself.
  port.Receive(SIZE_MAX, &bytes, &overrun, &overflow);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(port.Send("x"), 0u);
}

// One port object serves each kind of line in turn: a claim of another kind lets the one
// before go, and a hang-up of one is not taken over by the next.
TEST_F(PosixSerialPortTest, AClaimOfAnotherKindOfLineLetsTheOneBeforeGo) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_EQ(port.Claim(caller.SlavePath()), 0);
  ASSERT_FALSE(OthersCanLock(caller.SlavePath()));

  // No Release comes before this claim: the claim itself has to let the device go, which the lock
  // check below proves.
  ASSERT_EQ(port.Claim("fd:" + std::to_string(pair[0])), 0);
  EXPECT_TRUE(OthersCanLock(caller.SlavePath())) << "the device is let go";
  ASSERT_EQ(port.Configure(2400), 0);
  EXPECT_FALSE(port.ReadModemLines().present);
  EXPECT_EQ(port.Send("on the socket"), 13u);
  char got[32] = {};
  EXPECT_EQ(read(pair[1], got, sizeof got), 13);
  // Closing the far end gives the inherited socket an end of file, so ReceiveAll returns empty and
  // the line counts as hung up.
  close(pair[1]);
  EXPECT_TRUE(ReceiveAll().empty());
  EXPECT_TRUE(port.HungUp());

  ASSERT_EQ(port.Claim(caller.SlavePath()), 0);
  EXPECT_FALSE(port.HungUp());
  ASSERT_EQ(port.Configure(2400), 0);
  caller.Type("on the device");
  EXPECT_EQ(ReceiveAll().size(), 13u);
  // F_GETFD gives -1 for a closed descriptor, so any other result shows that the port left the
  // inherited socket open through the change of line. The test therefore closes it itself.
  EXPECT_NE(fcntl(pair[0], F_GETFD), -1) << "the connection is never closed";
  close(pair[0]);
}

}  // namespace
}  // namespace tarvolin
