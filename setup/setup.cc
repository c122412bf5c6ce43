#include "setup/setup.h"

#include <string>

#include "common/config_writer.h"
#include "common/console.h"
#include "common/door_config.h"
#include "common/program.h"
#include "common/visit_log.h"
#include "platform/platform.h"
#include "setup/questions.h"

namespace tarvolin {
namespace {

// Asks for one player's user number and race number on a cleared screen, as often as it
// takes to get both non-empty, and writes them.
void AskPlayer(float playerCounter, ConfigWriter& config) {
  for (;;) {
    ClearScreen();
    WriteLine({"Player Number", NumberItem(playerCounter)});
    Text userAnswer = AskText("What is the player's USER number");
    Text raceAnswer = AskText("What is the player's RACE number");
    if (!userAnswer.empty() && !raceAnswer.empty()) {
      config.WriteLine(userAnswer);
      config.WriteLine(raceAnswer);
      return;
    }
  }
}

void Dialogue(ConfigWriter& config) {
  config.Create();

  WriteLine({"ONLY WWIVs CHAIN.TXT is supported"});
  WriteLine({"Example:   C:\\BBS\\CHAIN.TXT"});
  Text pathAnswer = AskText("What is the full path to your drop file");
  config.WriteLine(pathAnswer);
  WriteLine({"Example:   C:\\BBS\\DOORS\\KESTRION\\"});
  pathAnswer = AskText("What is the full path to your Kestrion directory");
  pathAnswer = EnsureTrailingBackslash(pathAnswer);
  config.WriteLine(pathAnswer);

  float playerCount = AskNumber("How many players will be in the game", kLargestPlayerCount);
  const float loopLimit = playerCount;
  int playersWritten = 0;
  for (float playerCounter = 1; !(playerCounter > loopLimit); playerCounter += 1) {
    AskPlayer(playerCounter, config);
    ++playersWritten;
  }

  config.Close();
  LogEvent("configuration written, players " + std::to_string(playersWritten));
}

}  // namespace

int RunSetup() {
  // An ending signal (caught from the program's start on) ends the wait for a key, so that
  // the ending removes the unfinished new file and restores the terminal.
  return RunProgram(Program::kSetup, [] {
    ClearScreen();
    StartVisitLog(Program::kSetup);
    ConfigWriter config(*Sys().files, *Sys().environment);
    TellEndingBeforeClosing(Program::kSetup, [&config] { Dialogue(config); });
  });
}

}  // namespace tarvolin
