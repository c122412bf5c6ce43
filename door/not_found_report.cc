#include "door/not_found_report.h"

#include "common/keyboard.h"
#include "door/ansi_clear.h"

namespace tarvolin {
namespace {

constexpr int kPauseMs = 5000;

}  // namespace

void SendNotFoundReport(Session& session, SerialPort& port, CallerLine& line, const Text& lineSpec,
                        const Text& ansiFlag) {
  line.CloseLine();
  line.OpenLine(lineSpec, LineMode::kSending);
  SendAnsiClearIfAnsi(line, ansiFlag);
  for (const char* row : {"\r\n\r\n\r\n",
                          "I am unable to find your user number in the configuration file.\r\n",
                          "If you are playing this game please inform the SysOp of this error.\r\n",
                          "If you are not playing at this time, please let the SysOp\r\n"}) {
    line.SendText(row);
    line.SendLineEnd();
  }
  line.SendText("know that you would like to be in the next game.");
  line.CloseLine();

  // The pause: a key at the local console ends it at once; without a console keyboard it
  // runs its time (a request to end the program ends it too).
  if (session.terminal.InputIsTerminal()) {
    session.keyboard.KeyTypedWithin(kPauseMs);
  } else {
    session.terminal.Flush();  // the console shows what it holds before the pause
    PortWait wait;
    wait.endingSignal = true;
    wait.timeoutMs = kPauseMs;
    port.Wait(wait);
  }
}

}  // namespace tarvolin
