#include "dsz/dsz.h"

#include <optional>

#include "common/dos_files.h"
#include "common/dsz_escape.h"
#include "common/errors.h"
#include "dsz/dsz_command.h"
#include "dsz/dsz_message.h"
#include "dsz/transfer_files.h"
#include "dsz/transfer_relay.h"
#include "dsz/watched_transfer.h"
#include "platform/codecs/port_table.h"
#include "platform/line_speeds.h"

namespace tarvolin {
namespace {

// The host path of `dosPath`, made absolute so that no program takes it for an option;
// nullopt, after telling why, when it cannot be mapped.
std::optional<std::string> HostFile(const Services& services, const std::string& dosPath) {
  std::string path;
  try {
    path = HostPathOf(dosPath, services.files, services.environment);
  } catch (const RuntimeError& error) {
    TellSysop(services.thisProcess, dosPath + ": " + ErrorMessage(error.number));
    return std::nullopt;
  }
  if (path.empty() || path[0] != '/') {
    std::string directory = services.files.CurrentDirectory();
    path = (directory == "/" ? "" : directory) + "/" + path;
  }
  return path;
}

}  // namespace

int RunDsz(const std::vector<std::string>& words, const Services& services) {
  ThisProcess& process = services.thisProcess;
  Environment& environment = services.environment;
  std::optional<DszCommand> command = ReadDszCommand(words);
  if (!command) {
    process.WriteError(kDszUsage);
    return kDszUsageExit;
  }
  // An ending signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) ends the transfer program and cleans
  // up before the adapter ends.
  process.CatchEndingSignals();

  std::string port = "COM" + std::to_string(command->port);
  TransferLine line;
  line.device = PortDevice(command->port, environment);
  bool malformed = false;
  std::optional<InheritedConnection> connection =
      ReadInheritedConnection(line.device, &malformed);
  if (line.device.empty() || malformed) {
    TellSysop(process,
              port + " is not a port of this machine (see TARVOLIN_COM1 and TARVOLIN_COM2)");
    return kDszFailed;
  }
  // Whatever the line, sz/rz run behind the relay, through a filter that lives as long as
  // they do. With an inherited connection (stdio included) the console is apart from the
  // caller, on standard error, and shows only the result; at a device port a terminal on
  // standard output shows the progress too.
  std::optional<TelnetLayer> telnet;
  if (connection) {
    line.connectionIn = connection->input;
    line.connectionOut = connection->output;
    if (connection->telnet) telnet = HandedOverTelnet(environment, process);
  } else if (services.terminal.OutputIsTerminal()) {
    line.console = &services.terminal;
  }
  TransferRelay relay(command->direction, telnet, services.clock);
  line.relay = &relay;
  // A connection has no speed of its own: any speed the door opened it at does. A device is
  // taken as one with a speed of its own, as a serial port cannot be told from a
  // pseudo-terminal before it is opened.
  if (!SpeedOpensLine(command->bitsPerSecond, !connection)) {
    TellSysop(process, "speed " + std::to_string(command->bitsPerSecond) + " is not one " + port +
                           " can be set to");
    return kDszFailed;
  }
  line.bitsPerSecond = command->bitsPerSecond;
  std::optional<std::string> file = HostFile(services, command->file);
  if (!file) return kDszFailed;
  line.idleLimitMs = IdleLimitMs(environment, process);
  std::optional<bool> escape = DszEscapeOf(environment.Get(kDszEscapeVariable));
  if (!escape) {
    TellSysop(process, kDszEscapeRule);
    return kDszFailed;
  }
  line.escapeControls = *escape;

  TransferServices transfer{services.programs, process, services.clock, services.files};

  if (command->direction == TransferDirection::kSend) {
    return SendResultFile(transfer, command->file, *file, line);
  }
  return ReceiveTurnFile(transfer, *file, line);
}

}  // namespace tarvolin
