// The door's first steps, run for real: a missing or short TARVOLIN.CFG ends it through the
// failure report, at once when its output is redirected, after a key at a terminal; files
// that never end or never come end it too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "tests/child_process.h"
#include "tests/door_node.h"
#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {
namespace {

// Starts the built door as a child process with one of its first files missing, short, endless or
// silent, and judges it by its exit and by the text it leaves. The first two tests use a bare
// directory; the later ones take a full DoorNode and replace a file before the start. The door
// exits with 0 in all of them, so only the presence or absence of the report from ReportFor tells
// a failure from a quiet ending.
const std::regex kAddress("[0-9A-F]{4}:[0-9A-F]{4}");

// Stops just before the address, which varies: tests that look further match or skip its nine
// characters, such as 0A1B:0042, themselves.
std::string ReportFor(const std::string& message) {
  return "\r\n" + message + " in line No line number in module TARVOLIN at address ";
}

TEST(DoorStart, RedirectedOutputEndsWithTheReportAndExitsAtOnce) {
  struct Case {
    const char* config;  // nullptr: no TARVOLIN.CFG
    const char* message;
  } cases[] = {{nullptr, "File not found"}, {"C:\\BBS\\CHAIN.TXT\r\n", "Input past end of file"}};
  for (const Case& c : cases) {
    TemporaryDirectory node;
    if (c.config) node.Write("TARVOLIN.CFG", c.config);
    ChildOptions options;
    options.directory = node.Path();
    options.outputFile = node.Path() + "/out";
    ChildProcess door({BuiltProgram("tarvolin")}, options);
    EXPECT_EQ(door.Wait(5000), 0);
    std::string out = node.Read("out");
    std::string expected = ReportFor(c.message);
    // Nine characters of address and the closing CR LF make eleven after the fixed part. Without
    // this check, a shorter output would make the subtraction below wrap round.
    ASSERT_GE(out.size(), expected.size() + 11) << out;
    std::string tail = out.substr(out.size() - expected.size() - 11);
    EXPECT_EQ(tail.substr(0, expected.size()), expected);
    EXPECT_TRUE(std::regex_match(tail.substr(expected.size(), 9), kAddress)) << tail;
    EXPECT_EQ(tail.substr(tail.size() - 2), "\r\n");
  }
}

TEST(DoorStart, AtATerminalTheReportWaitsForAKey) {
  TemporaryDirectory node;
  PseudoTerminal console;
  ChildOptions options;
  options.directory = node.Path();
  options.terminal = console.SlavePath();
  ChildProcess door({BuiltProgram("tarvolin")}, options);
  ASSERT_TRUE(console.WaitFor("Hit any key to return to system", 5000)) << console.Output();
  EXPECT_NE(console.Output().find(ReportFor("File not found")), std::string::npos);
  size_t report = console.Output().find(ReportFor("File not found"));
  // Skips the nine characters of the address and compares to the end of the output, so nothing may
  // follow the prompt.
  EXPECT_EQ(console.Output().substr(report + ReportFor("File not found").size() + 9),
            "\r\n\r\nHit any key to return to system");
  console.ReadQuiet(500, 500);
  EXPECT_TRUE(door.Running()) << "waits for a key";
  console.Type("x");
  EXPECT_EQ(door.Wait(5000), 0);
}

TEST(DoorStart, EndlessNulBytesEndWithIllegalFunctionCall) {
  struct Case {
    const char* name;
    std::function<void(const DoorNode&)> arrange;
  } cases[] = {
      {"TARVOLIN.CFG is /dev/zero",
       [](const DoorNode& node) {
         // The node's own file has to go first, as create_symlink fails on a name that exists.
         std::filesystem::remove(node.directory.Path() + "/TARVOLIN.CFG");
         std::filesystem::create_symlink("/dev/zero", node.directory.Path() + "/TARVOLIN.CFG");
       }},
      {"TARVOLIN.CFG is a sparse file",
       [](const DoorNode& node) {
         std::string config = node.directory.Write("TARVOLIN.CFG", "");
         // Grows the empty file to 4294967296 bytes (4 GiB), all read as NUL. The LL matters:
         // shifting a 32-bit int by 32 is undefined.
         std::filesystem::resize_file(config, 1LL << 32);
       }},
      {"the drop file is /dev/zero",
       [](const DoorNode& node) {
         // The first line names the drop file, so here the configuration is complete and the
         // endless bytes come from the second file.
         node.directory.Write("TARVOLIN.CFG", "/dev/zero\r\nC:\\GAME\r\n40\r\n3\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorNode node;
    c.arrange(node);
    auto door = node.StartDoor();
    EXPECT_EQ(door->Wait(10000), 0);
    EXPECT_NE(node.LocalOutput().find(ReportFor("Illegal function call")), std::string::npos)
        << node.LocalOutput();
  }
}

TEST(DoorStart, AnEndingSignalEndsTheWaitForAFifo) {
  struct Case {
    const char* name;
    const char* fifo;    // in the node's directory
    bool writerWaiting;  // a writer has it open and writes nothing
  } cases[] = {
      {"TARVOLIN.CFG that nobody writes", "TARVOLIN.CFG", false},
      {"TARVOLIN.CFG whose writer writes nothing", "TARVOLIN.CFG", true},
      {"drop file whose writer writes nothing", "CHAIN.TXT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorNode node;
    std::string fifo = node.directory.Path() + "/" + c.fifo;
    if (c.fifo == std::string("CHAIN.TXT")) {
      node.directory.Write("TARVOLIN.CFG", fifo + "\r\nC:\\GAME\r\n40\r\n3\r\n");
    }
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int writer = -1;
    auto door = node.StartDoor();
    if (c.writerWaiting) {
      // Opening the writing end succeeds once the door has the reading end open.
      long long deadline = NowMs() + 10000;
      while (writer < 0 && NowMs() < deadline) {
        // With O_NONBLOCK the open fails at once (ENXIO) while there is no reader, instead of
        // blocking, so the loop can keep its deadline.
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0) usleep(2000);
      }
      ASSERT_GE(writer, 0) << "the door never opened " << c.fifo;
    }
    // The signal must hit the wait, not the start-up. This also shows that the door waits in
    // poll() even for a FIFO without a writer, not inside a blocking open.
    ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), 10000)) << "the door does not wait for data";
    door->Signal(SIGTERM);
    EXPECT_EQ(door->Wait(10000), 0);
    EXPECT_EQ(node.LocalOutput().find(" in line "), std::string::npos)
        << "no failure report: " << node.LocalOutput();
    // Held until the door is gone: closing the only writer earlier would give the door an end of
    // file in place of silence.
    if (writer >= 0) close(writer);
  }
}

}  // namespace
}  // namespace tarvolin::testing
