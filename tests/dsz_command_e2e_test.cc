// The built dsz adapter's command line: the two lines the door writes are the only ones it
// takes; every other shape gets the usage message and exit code 2, and a line of the right
// shape that names something the machine lacks gets one clear message and exit code 1.
#include <gtest/gtest.h>

#include <sstream>

#include "dsz/dsz_command.h"
#include "tests/child_process.h"
#include "tests/setup_session.h"

namespace tarvolin::testing {
namespace {

// Milliseconds that RunDsz allows one run of the adapter; these runs are refused before any
// transfer, so none has to wait for a caller.
constexpr int kDeadlineMs = 5000;

// Splits at whitespace only, with no quoting: runs of blanks collapse, no word can contain a
// blank, and an empty line gives no words at all.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

struct DszRun {
  int exitCode;
  std::string error;
  std::string output;
};

// Runs the built adapter to its end with `node` as both its working directory and its drive C. The
// output files are put in `node` too, so they show up in any later listing of it.
DszRun RunDsz(const TemporaryDirectory& node, const std::string& line,
           const std::map<std::string, std::string>& environment = {}) {
  std::vector<std::string> argv = Words(line);
  argv.insert(argv.begin(), BuiltProgram("dsz"));
  ChildOptions options;
  options.directory = node.Path();
  options.environment = environment;
  // Assigned, so it replaces whatever a case gave, while the emplace for TARVOLIN_COM1 below keeps
  // a case's own value. With this, C:\GAME\PLAYER3.RST means GAME/PLAYER3.RST under `node`.
  options.environment["TARVOLIN_DRIVE_C"] = node.Path();
  // Never opened by these runs, unless a case names a port of its own.
  options.environment.emplace("TARVOLIN_COM1", "/dev/null");
  options.outputFile = node.Path() + "/out";
  options.errorFile = node.Path() + "/err";
  ChildProcess dsz(argv, options);
  // The wait comes before the reads, so that the files hold all that the adapter wrote.
  int code = dsz.Wait(kDeadlineMs);
  return DszRun{code, node.Read("err"), node.Read("out")};
}

TEST(DszCommand, AnyOtherShapeGetsTheUsage) {
  // Each line departs from an accepted one in a small way: a missing or extra word, a changed
  // order, upper case, letters O in place of zeros in 96OO, a sign, or a port number of ten
  // digits.
  const char* lines[] = {
      "",
      "port 1 speed 2400 ha on est 0 9600 sz",
      "port 1 speed 2400 ha on rz",
      "port 1 speed 2400 ha on rz A B",
      "port 1 speed 2400 ha on est 0 9600 sz A B",
      "speed 2400 port 1 ha on rz A",
      "PORT 1 speed 2400 ha on rz A",
      "port 1 speed 2400 ha off rz A",
      "port 1 speed 2400 ha on sx A",
      "port 1 speed 2400 ha on est 1 9600 sz A",
      "port 1 speed 2400 ha on est 0 sz A",
      "port 1 speed 2400 ha on est 0 96OO sz A",
      "port one speed 2400 ha on rz A",
      "port 1 speed +2400 ha on rz A",
      "port 1234567890 speed 2400 ha on rz A",
      "port 1 speed 2400 ha on est 0 9600 rz A",
      "port 1 speed 2400 ha on rz est 0 9600 A",
  };
  for (const char* line : lines) {
    TemporaryDirectory node;
    DszRun run = RunDsz(node, line);
    // Code 2 also shows that the shape is judged before the port is opened: /dev/null as COM1
    // would have ended the run with 1.
    EXPECT_EQ(run.exitCode, 2) << "'" << line << "'";
    EXPECT_EQ(run.error, kDszUsage) << "'" << line << "'";
    EXPECT_EQ(run.output, "") << "'" << line << "'";
  }
}

TEST(DszCommand, WhatTheMachineLacksIsToldClearly) {
  // `message` is the expected line without its "dsz: " prefix; NODE in it stands for the case's
  // own directory, whose path is known only once the loop has made it.
  struct Case {
    const char* name;
    const char* line;
    std::map<std::string, std::string> environment;
    std::string message;
  } cases[] = {
      {"MissingResultFile", "port 1 speed 2400 ha on est 0 9600 sz C:\\GAME\\PLAYER3.RST", {},
       "no result file to send: C:\\GAME\\PLAYER3.RST (NODE/GAME/PLAYER3.RST) does not exist"},
      {"NoSecondPort", "port 2 speed 2400 ha on rz C:\\PLAYER3.TRN", {{"TARVOLIN_COM2", ""}},
       "COM2 is not a port of this machine (see TARVOLIN_COM1 and TARVOLIN_COM2)"},
      {"ThirdPort", "port 3 speed 2400 ha on rz C:\\PLAYER3.TRN", {},
       "COM3 is not a port of this machine (see TARVOLIN_COM1 and TARVOLIN_COM2)"},
      {"SpeedOutsideTheTable", "port 1 speed 14400 ha on rz C:\\PLAYER3.TRN", {},
       "speed 14400 is not one COM1 can be set to"},
      {"WildcardInTheName", "port 1 speed 2400 ha on rz C:\\PLAYER?.TRN", {},
       "C:\\PLAYER?.TRN: Bad file name"},
      {"NoSuchDirectory", "port 1 speed 2400 ha on rz C:\\NONE\\PLAYER3.TRN", {},
       "C:\\NONE\\PLAYER3.TRN: Path not found"},
      {"PortThatIsNoSerialDevice", "port 1 speed 2400 ha on rz C:\\PLAYER3.TRN", {},
       "cannot open /dev/null (missing, not a serial device, or in use)"},
      {"PortValueWithoutADescriptor", "port 1 speed 2400 ha on rz C:\\PLAYER3.TRN",
       {{"TARVOLIN_COM1", "telnet:one"}},
       "COM1 is not a port of this machine (see TARVOLIN_COM1 and TARVOLIN_COM2)"},
      {"DescriptorNotInherited", "port 1 speed 2400 ha on rz C:\\PLAYER3.TRN",
       {{"TARVOLIN_COM1", "fd:999"}},
       "cannot open fd:999 (missing, not a serial device, or in use)"},
      {"TelnetDescriptorNotInherited", "port 1 speed 2400 ha on est 0 9600 sz C:\\GAME\\PLAYER4.RST",
       {{"TARVOLIN_COM1", "telnet:999"}},
       "cannot open telnet:999 (missing, not a serial device, or in use)"},
      {"IdleLimitThatIsNoNumber", "port 1 speed 2400 ha on rz C:\\PLAYER3.TRN",
       {{"TARVOLIN_DSZ_IDLE_SECONDS", "soon"}},
       "TARVOLIN_DSZ_IDLE_SECONDS=\"soon\" is not a number of seconds from 1 to 86400; using 60"},
  };
  for (const Case& c : cases) {
    TemporaryDirectory node;
    // Gives every case a GAME directory and a result file that is not PLAYER3's.
    // TelnetDescriptorNotInherited names this very file, so that run gets as far as the port.
    node.Write("GAME/PLAYER4.RST", "another player's");
    DszRun run = RunDsz(node, c.line, c.environment);
    std::string message = c.message;
    // Only the first NODE is replaced, 4 being its length; a message without one stays as it is.
    if (size_t at = message.find("NODE"); at != std::string::npos) {
      message.replace(at, 4, node.Path());
    }
    EXPECT_EQ(run.exitCode, 1) << c.name;
    // Searched for, not compared whole, since other lines may stand beside it: the idle limit's
    // message is a warning, and that run goes on to fail at /dev/null.
    EXPECT_NE(run.error.find("dsz: " + message + "\n"), std::string::npos)
        << c.name << ": " << run.error;
    // `err` and `out` come from RunDsz itself; a refused rz must not leave a PLAYER3.TRN or a
    // partial file here.
    EXPECT_EQ(NamesIn(node.Path()), (std::vector<std::string>{"GAME", "err", "out"})) << c.name;
    EXPECT_EQ(NamesIn(node.Path() + "/GAME"), std::vector<std::string>{"PLAYER4.RST"}) << c.name;
  }
}

}  // namespace
}  // namespace tarvolin::testing
