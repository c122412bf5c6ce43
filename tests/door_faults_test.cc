// The door's faults, one row each, run as a whole on the fake platform: hang-ups in each
// phase, modem lines that drop, line errors, a receive queue that overflows, and a caller
// line that cannot be opened for the menu nor for the report after it. Every row checks the
// exact ending it names, exit code 0, the port given back with DTR and RTS low, the terminal
// out of raw mode, and TARVOLIN.CFG and the drop file as they were.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>

#include "common/console.h"
#include "door/door.h"
#include "platform/fake/fake_services.h"
#include "tests/door_node.h"
#include "tests/screen_model.h"

namespace tarvolin {
namespace {

const std::string kConfig = "C:\\BBS\\CHAIN.TXT\r\nC:\\GAME\r\n40\r\n3\r\n";

// A SysOp's name long enough that the menu fills the transmit queue of 512 bytes: sending
// then waits on the line, and a fault can strike while the menu is being sent.
const std::string kLongName = std::string(520, 'S');

// A drop file for user 40 on COM`port` at `speed`, not ANSI.
std::string DropFile(const std::string& port, const std::string& speed, const std::string& sysop) {
  std::string drop;
  for (int n = 1; n <= 32; ++n) {
    std::string value = n == 1 ? "40" : n == 14 ? "0" : n == 21 ? port : n == 22 ? "The BBS"
                      : n == 23 ? sysop : n == 31 ? speed : "x";
    drop += value + "\r\n";
  }
  return drop;
}

std::string Menu(const std::string& sysop) {
  return "\r\n\r\n\r\n\r" + sysop + " thanks you for playing Kestrion on The BBS\r"
         "\r\n\r\n\r\n\rWhat would you like to do?\r\n\r     D) Download .RST \r\n\r"
         "     U) Upload .TRN \r\n\r     Q) Quit back to BBS\r\n\r";
}

// How a run ended, as the SysOp and the caller see it.
enum class Ending {
  kCallerHungUp,    // "Caller hung up." below the local screen, nothing more to the caller
  kNotFoundReport,  // the report to the caller after what was sent, the five-second pause,
                    // nothing more on the local screen
  kFailureReport,   // the failure report of `message` below the local screen, the key pause,
                    // nothing more to the caller
  kQuit,            // the caller's Q: the whole menu sent, nothing more anywhere
};

struct FaultCase {
  const char* name;
  std::string sysop = "Sam";
  std::string comPort = "1";
  std::string portSpeed = "2400";
  std::function<void(FakeServices&)> fault;
  Ending ending;
  const char* message = "";  // the failure report's message
  size_t menuBytesSent = SIZE_MAX;  // how much of the menu reached the caller (all of it)
};

// The first row of the screen that reads `pattern` in full; -1 when none does.
int RowMatching(const testing::ScreenModel& screen, const std::string& pattern) {
  for (int row = 0; row < screen.Rows(); ++row) {
    if (std::regex_match(screen.Row(row), std::regex(pattern))) return row;
  }
  return -1;
}

// The text that starts on `row` and runs on over the rows it fills to the last column;
// `*lastRow` becomes the row it ends on.
std::string TextFromRow(const testing::ScreenModel& screen, int row, int* lastRow) {
  std::string text = screen.Row(row);
  while (static_cast<int>(screen.Row(row).size()) == screen.Columns()) {
    text += screen.Row(++row);
  }
  *lastRow = row;
  return text;
}

int LastRowWritten(const testing::ScreenModel& screen) {
  for (int row = screen.Rows() - 1; row >= 0; --row) {
    if (!screen.Row(row).empty()) return row;
  }
  return -1;
}

void RunRow(const FaultCase& c) {
  SCOPED_TRACE(c.name);
  FakeServices fake;
  fake.files.AddFile("/work/TARVOLIN.CFG", kConfig);
  fake.files.AddFile("/BBS/CHAIN.TXT", DropFile(c.comPort, c.portSpeed, c.sysop));
  fake.files.AddFile("/GAME/PLAYER3.RST", "result");
  const std::map<std::string, std::string> filesBefore = fake.files.files;
  fake.terminal.typedAfterDiscard = "k";  // the SysOp's key for a key pause
  c.fault(fake);
  int64_t start = fake.clock.now;

  int code = RunDoor({}, fake.services());
  testing::ScreenModel screen = testing::ScreenAfter(fake.terminal.output);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(fake.serialPort.claimed, "") << "port given back";
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.serialPort.rts);
  EXPECT_FALSE(fake.terminal.rawMode) << "terminal restored";
  EXPECT_EQ(fake.files.files, filesBefore) << "no file changed, none added";
  EXPECT_EQ(fake.files.OpenCount(), 0);
  EXPECT_TRUE(fake.programs.runs.empty()) << "no transfer started";

  // The local screen ends with two empty rows after its last menu row.
  int localScreenEnd = RowMatching(screen, "   Q\\) Quit back to BBS");
  ASSERT_GE(localScreenEnd, 0) << "the local screen was written";
  int belowLocalScreen = localScreenEnd + 3;
  std::string menuSent = Menu(c.sysop).substr(0, c.menuBytesSent);
  const std::string& sent = fake.serialPort.sent;
  bool keyPause = RowMatching(screen, "Hit any key to return to system") >= 0;
  switch (c.ending) {
    case Ending::kCallerHungUp:
      EXPECT_EQ(RowMatching(screen, "Caller hung up."), belowLocalScreen);
      EXPECT_EQ(LastRowWritten(screen), belowLocalScreen);
      EXPECT_EQ(sent, menuSent);
      break;
    case Ending::kNotFoundReport:
      EXPECT_EQ(sent, menuSent + testing::kNotFoundRows);
      EXPECT_GE(fake.clock.now - start, 5000) << "the report's pause";
      EXPECT_EQ(LastRowWritten(screen), localScreenEnd);
      break;
    case Ending::kFailureReport: {
      // A line the drop file names but cannot open is told first, in the drop file's terms.
      int reportStart = RowMatching(screen, std::string(c.message) + " in line.*");
      EXPECT_GE(reportStart, belowLocalScreen + 1);
      if (std::string(c.message) == "Bad file name") {
        EXPECT_GE(RowMatching(screen, "(COM1 .* is a serial port|The drop file names port).*"),
                  belowLocalScreen);
      }
      int reportEnd = 0;
      std::string report = TextFromRow(screen, reportStart, &reportEnd);
      EXPECT_TRUE(std::regex_match(report, std::regex(std::string(c.message) +
                                                      " in line No line number in module "
                                                      "TARVOLIN at address "
                                                      "[0-9A-F]{4}:[0-9A-F]{4}")))
          << report;
      EXPECT_EQ(screen.Row(reportEnd + 1), "");
      EXPECT_EQ(screen.Row(reportEnd + 2), "Hit any key to return to system");
      EXPECT_EQ(LastRowWritten(screen), reportEnd + 2);
      EXPECT_TRUE(fake.terminal.typedAfterDiscard.empty()) << "the key pause took its key";
      EXPECT_EQ(sent, menuSent);
      break;
    }
    case Ending::kQuit:
      EXPECT_EQ(sent, menuSent);
      EXPECT_EQ(LastRowWritten(screen), localScreenEnd);
      break;
  }
  if (c.ending != Ending::kFailureReport) {
    EXPECT_FALSE(keyPause) << "a key pause only after the failure report";
  }
}

// The fault strikes 100 ms into the menu, when 20 bytes of it have left and the rest waits.
void SlowMenu(FakeServices& f, std::function<void(FakeServices&)> fault) {
  f.serialPort.room = 20;
  f.serialPort.At(100, [&f, fault] { fault(f); });
}

TEST(DoorFaults, EachFaultEndsTheDoorAsItsRowSays) {
  const FaultCase cases[] = {
      {.name = "HangUpWhileTheMenuIsSent",
       .sysop = kLongName,
       .fault = [](FakeServices& f) {
         SlowMenu(f, [](FakeServices& slowed) { slowed.serialPort.hungUp = true; });
       },
       .ending = Ending::kCallerHungUp,
       .menuBytesSent = 20},
      {.name = "HangUpInTheKeyWait",
       .fault = [](FakeServices& f) {
         f.serialPort.At(60 * 1000, [&f] { f.serialPort.hungUp = true; });
       },
       .ending = Ending::kCallerHungUp},
      {.name = "CarrierDropsInTheKeyWait",
       .fault = [](FakeServices& f) {
         f.serialPort.At(60 * 1000, [&f] { f.serialPort.lines.dcd = false; });
       },
       .ending = Ending::kCallerHungUp},
      {.name = "CtsLowShorterThanItsTimeOutLosesNothing",
       .sysop = kLongName,
       .fault = [](FakeServices& f) {
         SlowMenu(f, [](FakeServices& slowed) {
           slowed.serialPort.lines.cts = false;
           slowed.serialPort.room = SIZE_MAX;
         });
         f.serialPort.At(800, [&f] { f.serialPort.lines.cts = true; });
         f.serialPort.At(2000, [&f] { f.serialPort.Type("q"); });
       },
       .ending = Ending::kQuit},
      {.name = "CtsDropsWhileTheMenuIsSentAndStaysLowForTheReport",
       .sysop = kLongName,
       .fault = [](FakeServices& f) {
         SlowMenu(f, [](FakeServices& slowed) {
           slowed.serialPort.lines.cts = false;
           slowed.serialPort.room = SIZE_MAX;
         });
       },
       .ending = Ending::kFailureReport,
       .message = "Device timeout",
       .menuBytesSent = 20},
      {.name = "CtsLowFromTheStartForTheMenuAndTheReport",
       .fault = [](FakeServices& f) { f.serialPort.lines.cts = false; },
       .ending = Ending::kFailureReport,
       .message = "Device timeout",
       .menuBytesSent = 0},
      {.name = "DsrDropsWhileTheMenuIsSentAndStaysLowForTheReport",
       .sysop = kLongName,
       .fault = [](FakeServices& f) {
         SlowMenu(f, [](FakeServices& slowed) {
           slowed.serialPort.lines.dsr = false;
           slowed.serialPort.room = SIZE_MAX;
         });
       },
       .ending = Ending::kFailureReport,
       .message = "Device timeout",
       .menuBytesSent = 20},
      {.name = "DsrNeverHighForTheMenuNorTheReport",
       .fault = [](FakeServices& f) { f.serialPort.lines.dsr = false; },
       .ending = Ending::kFailureReport,
       .message = "Device timeout",
       .menuBytesSent = 0},
      {.name = "FramingErrorInTheKeyWait",
       .fault = [](FakeServices& f) {
         f.serialPort.At(1000, [&f] { f.serialPort.TypeWithFramingError('d'); });
       },
       .ending = Ending::kNotFoundReport},
      {.name = "OverrunInTheKeyWait",
       .fault = [](FakeServices& f) {
         f.serialPort.At(1000, [&f] {
           f.serialPort.overrun = true;
           f.serialPort.Type("d");
         });
       },
       .ending = Ending::kNotFoundReport},
      {.name = "BreakReceivedInTheKeyWait",
       .fault = [](FakeServices& f) { f.serialPort.At(1000, [&f] { f.serialPort.SendBreak(); }); },
       .ending = Ending::kNotFoundReport},
      {.name = "BytesLostToTheDevicesFullBufferInTheKeyWait",
       .fault = [](FakeServices& f) {
         f.serialPort.At(1000, [&f] {
           f.serialPort.overflow = true;
           f.serialPort.Type(std::string(600, 'x') + "d");
         });
       },
       .ending = Ending::kNotFoundReport},
      {.name = "NoSuchPortForTheMenuNorTheReport",
       .fault = [](FakeServices& f) { f.environment.variables["TARVOLIN_COM1"] = ""; },
       .ending = Ending::kFailureReport,
       .message = "Device unavailable",
       .menuBytesSent = 0},
      {.name = "DeviceMissingForTheMenuAndTheReport",
       .fault = [](FakeServices& f) { f.serialPort.devices.clear(); },
       .ending = Ending::kFailureReport,
       .message = "Device unavailable",
       .menuBytesSent = 0},
      {.name = "PortThatIsNoLineSpecForTheMenuNorTheReport",
       .comPort = "3",
       .fault = [](FakeServices&) {},
       .ending = Ending::kFailureReport,
       .message = "Bad file name",
       .menuBytesSent = 0},
      {.name = "SpeedTheLineCannotRunAtForTheMenuNorTheReport",
       .portSpeed = "14400",
       .fault = [](FakeServices&) {},
       .ending = Ending::kFailureReport,
       .message = "Bad file name",
       .menuBytesSent = 0},
  };
  for (const FaultCase& c : cases) RunRow(c);
}

}  // namespace
}  // namespace tarvolin
