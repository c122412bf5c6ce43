/*
 * Sets up and starts the door for a test, builds the bytes the caller and the local screen should
 * show, and tells when the door waits for a key. The constructor writes the configuration and a
 * usual drop file, so a test rewrites the drop file only to differ from it, and does so before
 * StartDoor. The waits sample the process from outside until a deadline and report a miss as
 * false.
 */
#include "tests/door_node.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "tests/process_tree.h"

namespace tarvolin::testing {
namespace {

const std::map<int, std::string> kUsualLines = {
    {1, "40"}, {14, "0"}, {20, "9600"}, {21, "1"}, {22, "The BBS"}, {23, "Sam"}, {31, "2400"},
};

// True for the time-out argument of the key wait's poll as /proc shows it in hex: -1, or
// more than 10 s.
bool IsKeyWaitTimeOut(const std::string& shown) {
  // All ones is -1 in 32 or 64 bits. Below, 0x2710 (10000) is refused and 0x2711 accepted; the
  // INT_MAX bound keeps out other negative 32-bit values, such as 0xfffffffe.
  if (shown == "0xffffffff" || shown == "0xffffffffffffffff") return true;
  unsigned long long timeout = std::strtoull(shown.c_str(), nullptr, 16);
  return timeout > 10000 && timeout <= INT_MAX;
}

}  // namespace

DoorNode::DoorNode() {
  directory.Write("TARVOLIN.CFG", directory.Path() + "/CHAIN.TXT\r\nC:\\GAME\r\n40\r\n3\r\n");
  WriteDropFile();
}

std::string DoorNode::DropLine(int number, const std::map<int, std::string>& changes) {
  if (auto changed = changes.find(number); changed != changes.end()) return changed->second;
  if (auto usual = kUsualLines.find(number); usual != kUsualLines.end()) return usual->second;
  return "line " + std::to_string(number);
}

void DoorNode::WriteDropFile(const std::map<int, std::string>& changes,
                             const std::string& lineEnd, int count) const {
  std::string bytes;
  // Changes numbered above `count` are silently left out, and a `count` of 0 writes an empty file.
  for (int number = 1; number <= count; ++number) bytes += DropLine(number, changes) + lineEnd;
  WriteDropBytes(bytes);
}

void DoorNode::WriteDropBytes(const std::string& bytes) const {
  directory.Write("CHAIN.TXT", bytes);
}

ChildOptions DoorNode::Options() const {
  ChildOptions options;
  options.directory = directory.Path();
  options.environment["TARVOLIN_COM1"] = caller.SlavePath();
  options.outputFile = directory.Path() + "/local-screen";
  return options;
}

std::unique_ptr<ChildProcess> DoorNode::StartDoor(const ChildOptions& options) const {
  return std::make_unique<ChildProcess>(std::vector<std::string>{BuiltProgram("tarvolin")},
                                        options);
}

std::string DoorNode::LocalOutput() const { return directory.Read("local-screen"); }

bool DoorNode::WaitUntilKeysTaken(int pid, int timeoutMs) const {
  // One deadline covers both waits: the second gets only what the first has left.
  long long deadline = NowMs() + timeoutMs;
  // A second descriptor on the slave shows how much of its input is still unread.
  int slave = open(caller.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave < 0) return false;
  // Starts above 0 so that a failing ioctl is not taken for an empty queue.
  int unread = 1;
  while ((ioctl(slave, FIONREAD, &unread) != 0 || unread > 0) && NowMs() < deadline) {
    usleep(2000);
  }
  close(slave);
  // The queue is checked first, since a door seen in its key wait earlier might still have had
  // bytes to read.
  return unread == 0 && WaitUntilInKeyWait(pid, static_cast<int>(deadline - NowMs()));
}

// External linkage comes from the header's extern declaration; a namespace-scope const would
// otherwise be local to this file.
const char kNotFoundRows[] =
    "\r\n\r\n\r\n\r"
    "I am unable to find your user number in the configuration file.\r\n\r"
    "If you are playing this game please inform the SysOp of this error.\r\n\r"
    "If you are not playing at this time, please let the SysOp\r\n\r"
    "know that you would like to be in the next game.";

std::string MenuBytes(bool ansi, const std::string& sysop, const std::string& bbs) {
  const std::string lineBreaks = "\r\n\r\n\r\n";
  std::string menu = ansi ? "\x1B[1J\r" : "";
  menu += lineBreaks + "\r";
  menu += sysop + " thanks you for playing Kestrion on " + bbs + "\r";
  menu += lineBreaks + "\r";
  menu += "What would you like to do?\r\n\r";
  menu += "     D) Download .RST \r\n\r";
  menu += "     U) Upload .TRN \r\n\r";
  menu += "     Q) Quit back to BBS\r\n\r";
  return menu;
}

std::string LocalScreenBytes(const std::string& sysop, const std::string& bbs) {
  std::string greeting = sysop;
  const std::string literal = " thanks you for playing Kestrion on ";
  // The greeting's items by the console's wrap rule on 80 columns.
  size_t column = sysop.size() % 80;
  // The literal has 36 characters: after a 44-character name it just fits, after 45 it moves to a
  // new row. At column 0 no break is added.
  if (column != 0 && literal.size() > 80 - column) {
    greeting += "\r\n";
    column = 0;
  }
  greeting += literal;
  column = (column + literal.size()) % 80;
  if (column != 0 && bbs.size() > 80 - column) greeting += "\r\n";
  greeting += bbs;
  return "\r\n\r\n\r\n" + greeting + "\r\n\r\n\r\n\r\nWhat would you like to do?\r\n" +
         "   D) ZModem Download my .RST file\r\n   U) ZModem Upload my .TRN file\r\n" +
         "   Q) Quit back to BBS\r\n\r\n\r\n";
}

bool WaitUntilInPoll(int pid, int timeoutMs,
                     const std::function<bool(const std::string&)>& fits) {
  long long deadline = NowMs() + timeoutMs;
  // With `timeoutMs` at 0 or below it returns false without looking once. A wait that begins and
  // ends between two samples can be missed.
  while (NowMs() < deadline) {
    std::optional<std::string> timeout = PollTimeOut(pid);
    if (timeout && fits(*timeout)) return true;
    usleep(2000);
  }
  return false;
}

bool WaitUntilInKeyWait(int pid, int timeoutMs) {
  // No time-out (-1, which the kernel may show as 32 bits) or one longer than any other wait
  // of the door's (the not-found pause is 5 s): the key wait, its time-out the inactivity
  // limit.
  return WaitUntilInPoll(pid, timeoutMs, IsKeyWaitTimeOut);
}

}  // namespace tarvolin::testing
