// Test helper: a BBS node for the door's end-to-end tests. A temporary directory holds
// TARVOLIN.CFG and the drop file CHAIN.TXT; a pseudo-terminal is the caller line (its slave
// is TARVOLIN_COM1, the test reads and types on its master); the door's standard output goes
// to a file, which then holds the local screen as plain bytes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tests/child_process.h"
#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {

// The caller of every node: user 40 of "The BBS", SysOp "Sam", on COM1 at 2400 bps; line 14
// (ANSI) "0".
class DoorNode {
 public:
  DoorNode();

  // Writes CHAIN.TXT: the usual lines with `changes` (line number -> value), `count` lines
  // each ended by `lineEnd`.
  void WriteDropFile(const std::map<int, std::string>& changes = {},
                     const std::string& lineEnd = "\r\n", int count = 32) const;
  void WriteDropBytes(const std::string& bytes) const;
  // The text of line `number` as WriteDropFile writes it.
  static std::string DropLine(int number, const std::map<int, std::string>& changes = {});

  // How the door is started here: in the directory, TARVOLIN_COM1 the caller's slave,
  // standard input /dev/null, standard output the file LocalOutput reads.
  ChildOptions Options() const;
  std::unique_ptr<ChildProcess> StartDoor(const ChildOptions& options) const;
  std::unique_ptr<ChildProcess> StartDoor() const { return StartDoor(Options()); }
  std::string LocalOutput() const;
  // True once the door `pid` has taken in every byte typed on the caller line and is back in
  // its key wait (WaitUntilInKeyWait); false when that has not happened within `timeoutMs`.
  bool WaitUntilKeysTaken(int pid, int timeoutMs) const;

  TemporaryDirectory directory;
  PseudoTerminal caller;
};

// The bytes of the menu the caller receives; `ansi` puts the clear before it.
std::string MenuBytes(bool ansi, const std::string& sysop = "Sam",
                      const std::string& bbs = "The BBS");
// The not-found report as the caller receives it (without the ANSI clear); its last byte is
// the final full stop.
extern const char kNotFoundRows[];
// The local screen as a redirected standard output receives it.
std::string LocalScreenBytes(const std::string& sysop = "Sam", const std::string& bbs = "The BBS");

// True once the process `pid` blocks in poll() with a time-out that `fits` (given as /proc
// shows it, in hex); false when that has not happened within `timeoutMs`.
bool WaitUntilInPoll(int pid, int timeoutMs, const std::function<bool(const std::string&)>& fits);
// True once the process `pid` blocks in poll() without time-out or with one of more than
// 10 s: the door's key wait on a line without modem lines, whose time-out is the inactivity
// limit. False when that has not happened within `timeoutMs`.
bool WaitUntilInKeyWait(int pid, int timeoutMs);

}  // namespace tarvolin::testing
