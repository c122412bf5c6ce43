// Test helper: the caller's end of a transfer. lrzsz's sz or rz runs on the master side of the
// pseudo-terminal that is the door's caller line, as a caller's terminal program sits at the
// far end of a modem line, or behind a relay of the test's (caller_line_tap.h); it gets no
// help the real programs would not give each other (no second "OO", no retry).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/door_node.h"
#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {

// The path of lrzsz's `name` ("sz" or "rz") on PATH; empty when lrzsz is not installed.
std::string LrzszProgram(const std::string& name);

// Waits up to `timeoutMs` until the door's side of the line has begun a ZModem session (its
// first header, "**" ZDLE "B", has arrived), as a caller's terminal waits for it before it
// starts its own program: until then the door may be handing the line to DSZ, and a peer
// started on the master side while no one holds the other side reads EIO and gives up.
bool WaitForSessionStart(PseudoTerminal& line, int timeoutMs = 5000);

// Starts lrzsz's `arguments[0]` with the other arguments in `directory`, the master of `line`
// as its standard input and output and its standard error to `errorFile` (empty: the test's).
std::unique_ptr<ChildProcess> StartPeer(const PseudoTerminal& line,
                                        const std::vector<std::string>& arguments,
                                        const std::string& directory,
                                        const std::string& errorFile = "");
// The same on `lineFd`, such as a relay's end of a socket pair, with standard error discarded.
std::unique_ptr<ChildProcess> StartPeer(int lineFd, const std::vector<std::string>& arguments,
                                        const std::string& directory);

// True when the adapter's one line among `messages` (what it wrote to standard error, with
// lrzsz's) tells that it `verb` ("sent", "received") the file `name` of `bytes` bytes.
bool AdapterReportsDone(const std::string& messages, const std::string& verb,
                        const std::string& name, size_t bytes);

// The door's options for transfers through the built dsz: drive C: is the node's directory
// (the game directory C:\GAME is node/GAME), the build directory comes first on PATH so that
// DSZ is found, COMSPEC is unset, and the door's standard error, which the adapter shares,
// goes to the node's file "messages".
ChildOptions TransferOptions(const DoorNode& node);

// TransferOptions with the caller's connection `fd` inherited at its own number as the port,
// TARVOLIN_COM1=`kind`:fd (kind "telnet" or "fd").
ChildOptions TransferOptionsOn(const DoorNode& node, int fd, const std::string& kind = "telnet");

// Writes a COMSPEC for the node, bin/command: a shell script that runs the command after /C
// as its child, the line split at its blanks (as a SysOp's simplest interpreter does), the
// program's name in lower case as it is installed. Returns its path.
std::string WriteComspec(const DoorNode& node);

// Starts the door with `options`, waits for the whole menu and for the key wait, and presses
// `key`; false when the menu or the key wait does not come.
bool PressAtTheMenu(DoorNode& node, const ChildOptions& options, const std::string& key,
                    std::unique_ptr<ChildProcess>* door);

}  // namespace tarvolin::testing
