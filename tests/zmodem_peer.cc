/*
 * Sets up both ends of a transfer as child processes and checks its outcome. TransferOptions is
 * the base that TransferOptionsOn extends for an inherited connection, and PressAtTheMenu starts
 * the door with such options. On a pseudo-terminal, WaitForSessionStart comes before StartPeer.
 * AdapterReportsDone then judges the text the door's side left in the messages file.
 */
#include "tests/zmodem_peer.h"

#include <filesystem>

namespace tarvolin::testing {

std::string LrzszProgram(const std::string& name) { return ProgramOnPath(name); }

bool WaitForSessionStart(PseudoTerminal& line, int timeoutMs) {
  // The literal is split because B is a hexadecimal digit: written together, it would be read as
  // part of the \x escape.
  return line.WaitFor("**\x18" "B", timeoutMs);
}

std::unique_ptr<ChildProcess> StartPeer(const PseudoTerminal& line,
                                        const std::vector<std::string>& arguments,
                                        const std::string& directory,
                                        const std::string& errorFile) {
  std::vector<std::string> argv = arguments;
  argv[0] = LrzszProgram(arguments[0]);
  ChildOptions options;
  options.directory = directory;
  options.lineFd = line.MasterFd();
  options.errorFile = errorFile;
  return std::make_unique<ChildProcess>(argv, options);
}

std::unique_ptr<ChildProcess> StartPeer(int lineFd, const std::vector<std::string>& arguments,
                                        const std::string& directory) {
  std::vector<std::string> argv = arguments;
  argv[0] = LrzszProgram(arguments[0]);
  ChildOptions options;
  options.directory = directory;
  options.lineFd = lineFd;
  options.errorFile = "/dev/null";
  return std::make_unique<ChildProcess>(argv, options);
}

bool AdapterReportsDone(const std::string& messages, const std::string& verb,
                        const std::string& name, size_t bytes) {
  std::vector<std::string> lines;
  // Cuts a piece from each "dsz: " to its line's end, or to the end of the text when no newline
  // follows. More than one piece fails the check, so an extra error report is not overlooked. For
  // "sent", "A.ZIP" and 1000 the piece must begin "dsz: sent A.ZIP, 1000 bytes in "; what follows
  // is not compared.
  for (size_t at = 0; (at = messages.find("dsz: ", at)) != std::string::npos; ++at) {
    lines.push_back(messages.substr(at, messages.find('\n', at) - at));
  }
  std::string done = "dsz: " + verb + " " + name + ", " + std::to_string(bytes) + " bytes in ";
  return lines.size() == 1 && lines[0].rfind(done, 0) == 0;
}

ChildOptions TransferOptions(const DoorNode& node) {
  ChildOptions options = node.Options();
  options.environment["TARVOLIN_DRIVE_C"] = node.directory.Path();
  const char* path = getenv("PATH");
  options.environment["PATH"] =
      std::string(TARVOLIN_PROGRAM_DIR) + ":" + (path ? path : "/usr/bin:/bin");
  options.unset.push_back("COMSPEC");
  options.errorFile = node.directory.Path() + "/messages";
  return options;
}

ChildOptions TransferOptionsOn(const DoorNode& node, int fd, const std::string& kind) {
  ChildOptions options = TransferOptions(node);
  options.inherited[fd] = fd;
  options.environment["TARVOLIN_COM1"] = kind + ":" + std::to_string(fd);
  return options;
}

std::string WriteComspec(const DoorNode& node) {
  // The script gets /C as $1 and the whole command line as $2. The unquoted $2 does the splitting:
  // "DSZ port 1" becomes three words and runs dsz with port and 1.
  std::string path = node.directory.Write(
      "bin/command",
      "#!/bin/sh\n"
      "set -- $2\n"
      "program=$(printf '%s' \"$1\" | tr A-Z a-z)\n"
      "shift\n"
      "\"$program\" \"$@\"\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

bool PressAtTheMenu(DoorNode& node, const ChildOptions& options, const std::string& key,
                    std::unique_ptr<ChildProcess>* door) {
  *door = node.StartDoor(options);
  if (!node.caller.WaitFor("Q) Quit back to BBS\r\n\r", 5000)) return false;
  // The menu's text can arrive before the door is ready for a key, so its process is watched as
  // well. *door is already set, so the caller owns the process even on false.
  if (!WaitUntilInKeyWait((*door)->Pid(), 5000)) return false;
  node.caller.Type(key);
  return true;
}

}  // namespace tarvolin::testing
