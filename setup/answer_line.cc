#include "setup/answer_line.h"

#include "common/console.h"
#include "common/ending.h"
#include "common/errors.h"
#include "platform/keyboard.h"
#include "platform/keys.h"

namespace tarvolin {

Text ReadAnswerLine() {
  Text line;
  for (;;) {
    int key = ReadKey();
    if (key == kKeyEndOfInput) RaiseError(62);
    if (key == 0x03 || key == kKeyCtrlBreak) BreakEnding();
    if (key == '\r') return line;
    if (key < kSpecialKey && key != '\n' && line.size() < 255) {
      line.push_back(static_cast<char>(key));
      WriteText(std::string(1, static_cast<char>(key)));
    }
  }
}

}  // namespace tarvolin
