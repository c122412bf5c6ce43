#include "setup/questions.h"

#include "common/console.h"
#include "common/errors.h"
#include "setup/answer_line.h"
#include "setup/number_answer.h"
#include "setup/text_answer.h"

namespace tarvolin {
namespace {

// The prompt and "? ", the line as typed, and the end of its row.
Text AskForLine(Console& console, Keyboard& keyboard, std::string_view prompt) {
  console.WriteText(prompt);
  console.WriteText("? ");
  Text line = ReadAnswerLine(console, keyboard);
  console.WriteLineEnd();
  return line;
}

// An empty row, the message of `error` when there is one, and "Redo from start", each on a
// row of its own.
void RedoFromStart(Console& console, ErrorNumber error = kNoError) {
  console.WriteLineEnd();
  if (error != kNoError) {
    console.WriteText(ErrorMessage(error));
    console.WriteLineEnd();
  }
  console.WriteText("Redo from start");
  console.WriteLineEnd();
}

}  // namespace

Text AskText(Console& console, Keyboard& keyboard, std::string_view prompt) {
  for (;;) {
    std::optional<Text> answer = ReadTextAnswer(AskForLine(console, keyboard, prompt));
    if (answer) return *answer;
    RedoFromStart(console);
  }
}

float AskNumber(Console& console, Keyboard& keyboard, std::string_view prompt, float largest) {
  for (;;) {
    NumberAnswer answer = ReadNumberAnswer(AskForLine(console, keyboard, prompt));
    switch (answer.verdict) {
      case NumberVerdict::kValue:
        if (answer.value <= largest) return answer.value;
        RedoFromStart(console, kOverflow);
        break;
      case NumberVerdict::kRedo:
        RedoFromStart(console);
        break;
      case NumberVerdict::kOverflow:
        RedoFromStart(console, kOverflow);
        break;
      case NumberVerdict::kTypeMismatch:
        RedoFromStart(console, kTypeMismatch);
        break;
    }
  }
}

}  // namespace tarvolin
