// The caller's sz is stopped part-way through an upload (SIGTERM, as its user's Ctrl-C or a
// closing terminal program sends it) and cancels the session as it ends: through the whole
// door, on a serial line (a pseudo-terminal) and on Telnet with the caller's real client, the
// door is back at once with the upload logged as cancelled and the old turn file as it was.
//
// sz is kept off the pseudo-terminals themselves and sits on a socket pair behind a relay of
// the test's, which carries every byte as a line does: sz drains and then flushes its line
// after writing its cancel, and on a pseudo-terminal the drain does not wait, so the flush
// throws away the cancel before the other side has read it. A real line has sent it by then.
#include <signal.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/pseudo_terminal.h"
#include "tests/setup_session.h"
#include "tests/telnet_program_caller.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

// Far beyond what any of these takes, and far below the idle limit below: a door that does
// not act on the cancel is still waiting when the deadline passes.
constexpr int kDeadlineMs = 30000;
constexpr char kIdleSeconds[] = "3600";
// What sz writes as it ends on SIGTERM: ten CAN, then ten backspaces over them.
const std::string kSzCancel = std::string(10, '\x18') + std::string(10, '\b');

enum class Line { kSerial, kTelnet };

TEST(DoorUploadCancel, SzStoppedPartWayEndsTheUploadAtOnceWithTheOldTurnKept) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  for (Line kind : {Line::kSerial, Line::kTelnet}) {
    const char* name = kind == Line::kSerial ? "serial line" : "Telnet";
    SCOPED_TRACE(name);
    if (kind == Line::kTelnet && !TelnetProgramCaller::Available()) {
      std::cout << "telnet or socat is not installed: Telnet not tried\n";
      continue;
    }
    DoorNode node;
    TemporaryDirectory caller;
    const std::string old = std::string("the old turn ") + std::string(3000, '\xFE');
    node.directory.Write("GAME/PLAYER3.TRN", old);
    // Large enough to be still under way when sz is stopped.
    caller.Write("moves.trn", std::string(32 << 20, 'm'));
    std::unique_ptr<TelnetProgramCaller> client;
    if (kind == Line::kTelnet) client = std::make_unique<TelnetProgramCaller>();
    ChildOptions options =
        client ? TransferOptionsOn(node, client->ServerFd()) : TransferOptions(node);
    options.environment.erase("TARVOLIN_LOG");  // the log beside TARVOLIN.CFG
    options.environment["TARVOLIN_DSZ_IDLE_SECONDS"] = kIdleSeconds;

    std::unique_ptr<ChildProcess> door;
    int callersLine = node.caller.MasterFd();
    if (kind == Line::kSerial) {
      ASSERT_TRUE(PressAtTheMenu(node, options, "u", &door));
      ASSERT_TRUE(WaitForSessionStart(node.caller));
    } else {
      door = node.StartDoor(options);
      const std::string menuEnd = "Q) Quit back to BBS\r\n\r";
      ASSERT_NE(ReadUntil(client->TerminalFd(), menuEnd, kDeadlineMs).find(menuEnd),
                std::string::npos);
      ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
      ASSERT_EQ(write(client->TerminalFd(), "u", 1), 1);
      ASSERT_NE(ReadUntil(client->TerminalFd(), "**\x18" "B", kDeadlineMs).find("**\x18" "B"),
                std::string::npos)
          << "the door's rz had begun";
      callersLine = client->TerminalFd();
    }
    CallerLineTap tap(callersLine, CallerLineTap::SendersEnd::kPassed);
    std::unique_ptr<ChildProcess> sz =
        StartPeer(tap.ProgramFd(), {"sz", "--binary", "moves.trn"}, caller.Path());
    const std::string game = node.directory.Path() + "/GAME";
    const uintmax_t before = BytesUnder(game);
    for (long long deadline = NowMs() + kDeadlineMs;
         BytesUnder(game) <= before + 65536 && NowMs() < deadline;) {
      usleep(2000);
    }
    ASSERT_GT(BytesUnder(game), before + 65536) << "the upload was under way";
    sz->Signal(SIGTERM);
    EXPECT_EQ(sz->Wait(kDeadlineMs), 128 + SIGTERM);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    // Looked at once the door has ended: the tap's thread may pass sz's last bytes after sz
    // has exited.
    EXPECT_NE(tap.FromProgram().find(kSzCancel), std::string::npos) << "sz wrote its cancel";
    const std::string messages = node.directory.Read("messages");
    EXPECT_NE(messages.find("dsz: the caller cancelled the transfer: rz was stopped"),
              std::string::npos)
        << messages;
    const std::string log = node.directory.Read("TARVOLIN.LOG");
    EXPECT_NE(log.find(" s cancelled\n"), std::string::npos) << log;
    EXPECT_EQ(NamesIn(game), std::vector<std::string>{"PLAYER3.TRN"}) << "nothing beside it";
    EXPECT_TRUE(node.directory.Read("GAME/PLAYER3.TRN") == old) << "the old turn, unchanged";
  }
}

}  // namespace
}  // namespace tarvolin::testing
