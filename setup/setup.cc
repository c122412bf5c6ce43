#include "setup/setup.h"

#include <string>

#include "common/config_writer.h"
#include "common/console.h"
#include "common/door_config.h"
#include "common/program.h"
#include "common/visit_log.h"
#include "setup/questions.h"

namespace tarvolin {
namespace {

// Asks for one player's user number and race number on a cleared screen, as often as it
// takes to get both non-empty, and writes them.
void AskPlayer(Session& session, float playerCounter, ConfigWriter& config) {
  Console& console = session.console;
  for (;;) {
    console.ClearScreen();
    console.WriteLine({"Player Number", NumberItem(playerCounter)});
    Text userAnswer = AskText(console, session.keyboard, "What is the player's USER number");
    Text raceAnswer = AskText(console, session.keyboard, "What is the player's RACE number");
    if (!userAnswer.empty() && !raceAnswer.empty()) {
      config.WriteLine(userAnswer);
      config.WriteLine(raceAnswer);
      return;
    }
  }
}

void Dialogue(Session& session, ConfigWriter& config) {
  Console& console = session.console;
  Keyboard& keyboard = session.keyboard;
  config.Create();

  console.WriteLine({"ONLY WWIVs CHAIN.TXT is supported"});
  console.WriteLine({"Example:   C:\\BBS\\CHAIN.TXT"});
  Text pathAnswer = AskText(console, keyboard, "What is the full path to your drop file");
  config.WriteLine(pathAnswer);
  console.WriteLine({"Example:   C:\\BBS\\DOORS\\KESTRION\\"});
  pathAnswer = AskText(console, keyboard, "What is the full path to your Kestrion directory");
  pathAnswer = EnsureTrailingBackslash(pathAnswer);
  config.WriteLine(pathAnswer);

  float playerCount =
      AskNumber(console, keyboard, "How many players will be in the game", kLargestPlayerCount);
  const float loopLimit = playerCount;
  int playersWritten = 0;
  for (float playerCounter = 1; !(playerCounter > loopLimit); playerCounter += 1) {
    AskPlayer(session, playerCounter, config);
    ++playersWritten;
  }

  config.Close();
  session.log.Add("configuration written, players " + std::to_string(playersWritten));
}

}  // namespace

int RunSetup(const Services& services) {
  // An ending signal (caught from the program's start on) ends the wait for a key, so that
  // the ending removes the unfinished new file and restores the terminal.
  return RunProgram(Program::kSetup, services, services.terminal, [&services](Session& session) {
    session.console.ClearScreen();
    session.log.Start();
    ConfigWriter config(services.files, services.environment);
    TellEndingBeforeClosing(session, [&session, &config] { Dialogue(session, config); });
  });
}

}  // namespace tarvolin
