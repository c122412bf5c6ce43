#include "setup/questions.h"

#include "common/console.h"
#include "common/errors.h"
#include "setup/answer_line.h"
#include "setup/number_answer.h"
#include "setup/text_answer.h"

namespace tarvolin {
namespace {

// The prompt and "? ", the line as typed, and the end of its row.
Text AskForLine(std::string_view prompt) {
  WriteText(prompt);
  WriteText("? ");
  Text line = ReadAnswerLine();
  WriteLineEnd();
  return line;
}

// An empty row, the message of `error` when there is one, and "Redo from start", each on a
// row of its own.
void RedoFromStart(ErrorNumber error = kNoError) {
  WriteLineEnd();
  if (error != kNoError) {
    WriteText(ErrorMessage(error));
    WriteLineEnd();
  }
  WriteText("Redo from start");
  WriteLineEnd();
}

}  // namespace

Text AskText(std::string_view prompt) {
  for (;;) {
    std::optional<Text> answer = ReadTextAnswer(AskForLine(prompt));
    if (answer) return *answer;
    RedoFromStart();
  }
}

float AskNumber(std::string_view prompt, float largest) {
  for (;;) {
    NumberAnswer answer = ReadNumberAnswer(AskForLine(prompt));
    switch (answer.verdict) {
      case NumberVerdict::kValue:
        if (answer.value <= largest) return answer.value;
        RedoFromStart(kOverflow);
        break;
      case NumberVerdict::kRedo:
        RedoFromStart();
        break;
      case NumberVerdict::kOverflow:
        RedoFromStart(kOverflow);
        break;
      case NumberVerdict::kTypeMismatch:
        RedoFromStart(kTypeMismatch);
        break;
    }
  }
}

}  // namespace tarvolin
