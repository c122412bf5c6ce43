// The door with a DOOR32.SYS on the fake platform: which port the caller is put on, where
// the local console goes, the DSZ command lines. The real connections are shown end to end.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "common/console.h"
#include "door/door.h"
#include "platform/fake/fake_services.h"
#include "tests/door_node.h"
#include "tests/screen_model.h"

namespace tarvolin {
namespace {

// The local screen as the door's console shows it: the fake terminal, or the console beside
// the caller when the caller has standard input and output (the door writes on one of them).
testing::ScreenModel Shown(const FakeServices& fake) {
  return testing::ScreenAfter(fake.terminal.output + fake.consoleBesideCaller.output,
                              fake.terminal.rows, fake.terminal.columns);
}

// A node whose TARVOLIN.CFG names C:\BBS\door32.sys, written with `changes` (line number ->
// value) to the lines of user 40 on a telnet connection on descriptor 5 at 38400, ASCII; the
// devices stdio, telnet:5 and fd:7 exist, DSZ is on PATH, and standard input is /dev/null,
// as for a door the BBS runs on a socket.
void SetUpNode(FakeServices& node, const std::map<int, std::string>& changes = {}) {
  node.files.AddFile("/work/TARVOLIN.CFG", "C:\\BBS\\door32.sys\r\nC:\\GAME\r\n40\r\n3\r\n");
  std::map<int, std::string> lines = {{1, "2"},  {2, "5"},   {3, "38400"}, {4, "Some BBS"},
                                      {5, "40"}, {6, "Ann"}, {7, "Ann"},   {8, "10"},
                                      {9, "45"}, {10, "0"},  {11, "3"}};
  for (const auto& [number, value] : changes) lines[number] = value;
  std::string bytes;
  for (const auto& [number, value] : lines) bytes += value + "\n";
  node.files.AddFile("/BBS/door32.sys", bytes);
  node.serialPort.devices.insert({"stdio", "telnet:5", "fd:7"});
  node.programs.onPath["dsz"] = "/usr/bin/dsz";
  node.terminal.inputIsTerminal = false;
  node.serialPort.lines.present = false;  // a connection has no modem lines
}

TEST(DoorWithDoor32Sys, TheCallerIsOnThePortTheFileNamesOrOnALiveStandardInput) {
  struct Case {
    const char* name;
    const char* commType;
    const char* handle;
    bool inputIsTerminal;
    bool inputIsSocket;
    const char* port;
  } cases[] = {
      {"Local", "0", "0", false, false, "stdio"},
      {"Telnet", "2", "5", false, false, "telnet:5"},
      {"Serial", "1", "7", false, false, "fd:7"},
      {"TelnetWithoutHandleOnATerminal", "2", "-1", true, false, "stdio"},
      {"TelnetWithHandleZeroOnASocket", "2", "0", false, true, "stdio"},
      {"TelnetWithAPassedHandleWhileStandardInputIsATerminal", "2", "5", true, false,
       "telnet:5"},
      {"TelnetWithHandleTwoOnATerminal", "2", "2", true, false, "stdio"},
  };
  for (const Case& c : cases) {
    FakeServices node;
    SetUpNode(node, {{1, c.commType}, {2, c.handle}});
    node.terminal.inputIsTerminal = c.inputIsTerminal;
    node.terminal.inputIsSocket = c.inputIsSocket;
    node.serialPort.At(1000, [&] { node.serialPort.Type("q"); });
    EXPECT_EQ(RunDoor({}, node.services()), 0) << c.name;
    EXPECT_EQ(node.environment.Get("TARVOLIN_COM1"), c.port) << c.name;
    EXPECT_EQ(node.serialPort.log.front(), std::string("claim ") + c.port) << c.name;
    EXPECT_EQ(node.serialPort.sent,
              testing::MenuBytes(false, "The SysOp", "Some BBS")) << c.name;
    if (std::string(c.port) == "stdio") {
      EXPECT_EQ(node.terminal.output, "") << c.name << ": nothing local on the caller's line";
      EXPECT_NE(node.consoleBesideCaller.output.find("What would you like to do?"),
                std::string::npos) << c.name;
    }
  }
}

// A TARVOLIN_COM1 set before the door starts is used as it is, whatever the file names.
TEST(DoorWithDoor32Sys, TheSysopsPortWinsOverTheFile) {
  for (const char* port : {"/dev/ttyS1", "stdio", "telnet:9"}) {
    FakeServices node;
    SetUpNode(node, {{1, "2"}, {2, "5"}});
    node.serialPort.devices.insert({"/dev/ttyS1", "telnet:9"});
    node.terminal.inputIsTerminal = true;
    node.environment.variables["TARVOLIN_COM1"] = port;
    node.serialPort.At(1000, [&] { node.serialPort.Type("q"); });
    EXPECT_EQ(RunDoor({}, node.services()), 0) << port;
    EXPECT_EQ(node.environment.Get("TARVOLIN_COM1"), port);
    EXPECT_EQ(node.serialPort.log.front(), std::string("claim ") + port);
  }
}

// On the file's connection the baud rate is the line's and DSZ's speed as written.
TEST(DoorWithDoor32Sys, DszGetsPortOneAndTheBaudRateAsWritten) {
  struct Case {
    const char* key;
    const char* baud;
    std::vector<std::string> arguments;
  } cases[] = {
      {"d", "38400", {"/usr/bin/dsz", "port", "1", "speed", "38400", "ha", "on", "est", "0",
                      "38400", "sz", "C:\\GAME\\PLAYER3.RST"}},
      {"d", "0", {"/usr/bin/dsz", "port", "1", "speed", "0", "ha", "on", "est", "0", "0",
                  "sz", "C:\\GAME\\PLAYER3.RST"}},
      {"d", "2400", {"/usr/bin/dsz", "port", "1", "speed", "2400", "ha", "on", "est", "0",
                     "2400", "sz", "C:\\GAME\\PLAYER3.RST"}},
      {"u", "115200", {"/usr/bin/dsz", "port", "1", "speed", "115200", "ha", "on", "rz",
                       "C:\\GAME\\PLAYER3.TRN"}},
  };
  for (const Case& c : cases) {
    FakeServices node;
    SetUpNode(node, {{3, c.baud}});
    node.serialPort.At(1000, [&] { node.serialPort.Type(c.key); });
    EXPECT_EQ(RunDoor({}, node.services()), 0) << c.baud;
    ASSERT_EQ(node.programs.runs.size(), 1u) << c.baud;
    EXPECT_EQ(node.programs.runs[0].arguments, c.arguments) << c.baud;
    EXPECT_EQ(node.serialPort.speed, std::stoi(c.arguments[4])) << c.baud;
  }
}

// Where the failure report goes: apart from the caller when standard input is live (the
// caller may be there), on the console otherwise; the caller line is never opened.
TEST(DoorWithDoor32Sys, AMalformedFileEndsThroughTheFailureReport) {
  struct Case {
    const char* name;
    std::map<int, std::string> changes;
    bool inputIsTerminal;
    const char* report;
  } cases[] = {
      {"ShortOnAFile", {{11, "\x1A"}}, false, "Input past end of file in line "},
      {"BadCommTypeOnAFile", {{1, "9"}}, false, "Type mismatch in line "},
      {"ShortOnATerminal", {{11, "\x1A"}}, true, "Input past end of file in line "},
  };
  for (const Case& c : cases) {
    FakeServices node;
    SetUpNode(node, c.changes);
    node.terminal.inputIsTerminal = c.inputIsTerminal;
    node.terminal.outputIsTerminal = false;
    EXPECT_EQ(RunDoor({}, node.services()), 0) << c.name;
    const std::string& console =
        c.inputIsTerminal ? node.consoleBesideCaller.output : node.terminal.output;
    EXPECT_NE(console.find(c.report), std::string::npos) << c.name << ": " << console;
    if (c.inputIsTerminal) {
      EXPECT_EQ(node.terminal.output, "") << c.name;
    }
    EXPECT_EQ(node.environment.Get("TARVOLIN_COM1"),
              c.inputIsTerminal ? std::optional<std::string>("stdio") : std::nullopt)
        << c.name;
    EXPECT_TRUE(node.serialPort.log.empty()) << c.name;
  }
}

// The minutes left (line 9) cap the key wait's limit; the reason goes to the caller's
// connection, the SysOp's line to the local console, which is apart from the caller when
// the caller is on standard input.
TEST(DoorWithDoor32Sys, TheMinutesLeftCapTheKeyWait) {
  struct Case {
    const char* commType;
    const char* minutesLeft;
    int64_t endsAtMs;
    const char* waited;
  } cases[] = {
      {"2", "2", 120000, "2 minutes"},
      {"0", "1", 60000, "1 minute"},
      {"2", "0", 300000, "5 minutes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waited);
    FakeServices node;
    SetUpNode(node, {{1, c.commType}, {9, c.minutesLeft}});
    int64_t start = node.clock.now;
    EXPECT_EQ(RunDoor({}, node.services()), 0);
    EXPECT_EQ(node.clock.now - start, c.endsAtMs);
    EXPECT_EQ(node.serialPort.sent, testing::MenuBytes(false, "The SysOp", "Some BBS") +
                                        "\r\nNo key for " + c.waited + ": back to the BBS.\r\n");
    EXPECT_EQ(Shown(node).Row(13),
              std::string("No key from the caller for ") + c.waited + ": back to the BBS.");
    if (std::string(c.commType) == "0") {
      EXPECT_EQ(node.terminal.output, "") << "nothing local on the caller's line";
    }
  }
}

TEST(DoorWithDoor32Sys, ACallerOfAChainTxtLeavesThePortTableAsItWas) {
  FakeServices fake;
  SetUpNode(fake);
  fake.files.AddFile("/work/TARVOLIN.CFG", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAME\r\n40\r\n3\r\n");
  std::string chain;
  for (int n = 1; n <= 32; ++n) chain += (n == 1 ? "40" : n == 21 ? "1" : "2400") + std::string("\r\n");
  fake.files.AddFile("/BBS/CHAIN.TXT", chain);
  fake.terminal.inputIsTerminal = true;
  fake.serialPort.At(1000, [&] { fake.serialPort.Type("q"); });
  EXPECT_EQ(RunDoor({}, fake.services()), 0);
  EXPECT_EQ(fake.environment.Get("TARVOLIN_COM1"), std::nullopt);
  EXPECT_EQ(fake.serialPort.log.front(), "claim /dev/ttyS0");
}

}  // namespace
}  // namespace tarvolin
