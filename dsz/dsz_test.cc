/*
 * Runs a whole download through RunDsz against fake services, once per port setting, and compares
 * the connections handed to sz, the bytes the caller got, the console output and the result line.
 * Fresh fakes are built for each case, so nothing carries over.
 */
#include "dsz/dsz.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

const std::vector<std::string> kDownload = {"port", "1", "speed", "19200", "ha", "on", "est",
                                            "0", "9600", "sz", "C:\\GAME\\PLAYER3.RST"};

TEST(RunDsz, EveryLineIsRelayedAndOnlyADevicePortShowsProgressAtATerminal) {
  struct Case {
    const char* port;  // TARVOLIN_COM1
    bool outputIsTerminal;
    // -1 both ways when the port is a device path.
    int connectionIn, connectionOut;
    bool progressShown;
    std::string ffToTheCaller;  // what the caller gets for sz's FFh
  } cases[] = {
      {"/dev/ttyS0", true, -1, -1, true, "\xff"},
      {"/dev/ttyS0", false, -1, -1, false, "\xff"},
      {"stdio", true, 0, 1, false, "\xff"},
      {"fd:5", true, 5, 5, false, "\xff"},
      {"telnet:5", true, 5, 5, false, "\xff\xff"},
      {"telnet:stdio", true, 0, 1, false, "\xff\xff"},
  };
  for (const Case& c : cases) {
    std::string name = std::string(c.port) + (c.outputIsTerminal ? " at a terminal" : "");
    FakeServices fake;
    fake.environment.variables["TARVOLIN_COM1"] = c.port;
    fake.terminal.outputIsTerminal = c.outputIsTerminal;
    fake.files.AddFile("/GAME/PLAYER3.RST", "results");
    fake.programs.onPath["sz"] = "/usr/bin/sz";
    fake.programs.childRunsForMs = 2500;
    // FFh is the byte Telnet must double in data: a telnet: port sends two, the others pass it as
    // it is.
    fake.programs.programSends = {{100, "\xff"}, {200, "results"}};

    EXPECT_EQ(RunDsz(kDownload, fake.services()), kDszDone) << name;
    // Ends the test here on a wrong count, since the lines below index the first run.
    ASSERT_EQ(fake.programs.deviceRuns.size(), 1u) << name;
    EXPECT_EQ(fake.programs.deviceRuns[0].connectionIn, c.connectionIn) << name;
    EXPECT_EQ(fake.programs.deviceRuns[0].connectionOut, c.connectionOut) << name;
    EXPECT_NE(fake.programs.deviceRuns[0].relay, nullptr) << name;
    EXPECT_EQ(fake.programs.toCaller, c.ffToTheCaller + "results") << name;
    EXPECT_EQ(fake.terminal.output.empty(), !c.progressShown) << name;
    if (c.progressShown) {
      // Looks only at the last redraw, which begins at the last CR.
      EXPECT_EQ(fake.terminal.output.substr(fake.terminal.output.rfind('\r')),
                "\rPLAYER3.RST: 7 of 7 bytes, 3 B/s, 0:00 left\x1b[K\n")
          << name;
    }
    // The 7 bytes are the file's size, so the FFh relayed before it is not counted; 7 bytes in
    // 2500 ms are 2.8 a second, shown as 3.
    EXPECT_EQ(fake.thisProcess.errorOutput, "dsz: sent PLAYER3.RST, 7 bytes in 2.5 s (3 B/s)\n")
        << name;
  }
}

}  // namespace
}  // namespace tarvolin
