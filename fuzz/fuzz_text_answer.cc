// Fuzzes the reading of a text answer (ReadTextAnswer) from an answer line.
//
// Input: the answer line.
//
// Properties: an answer is a piece of the line, never longer; blanks before the line change
// nothing; a line that holds no double quote and no comma is its own answer without the
// blanks around it; a comma outside quotes has the line asked again; any text without a
// double quote, typed between double quotes (with blanks around them), is its own answer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/text.h"
#include "fuzz/property.h"
#include "setup/text_answer.h"

namespace tarvolin {
namespace {

std::string Trimmed(const std::string& line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  return line.substr(start, line.find_last_not_of(' ') + 1 - start);
}

}  // namespace
}  // namespace tarvolin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvolin;
  std::string line(reinterpret_cast<const char*>(data), size);
  std::optional<Text> answer = ReadTextAnswer(line);

  if (answer) {
    Require(answer->size() <= line.size(), "no answer is longer than its line");
    Require(line.find(*answer) != std::string::npos, "an answer is a piece of its line");
  }
  Require(ReadTextAnswer("   " + line) == answer, "blanks before the line change nothing");

  bool quote = line.find('"') != std::string::npos;
  bool comma = line.find(',') != std::string::npos;
  if (!quote && !comma) {
    Require(answer == Trimmed(line), "a plain line is its answer without the blanks around");
  }
  if (!quote && comma) Require(!answer, "a comma outside quotes has the line asked again");
  if (!quote) {
    Require(ReadTextAnswer("\"" + line + "\"") == line, "a quoted text is its own answer");
    Require(ReadTextAnswer("  \"" + line + "\"  ") == line, "blanks around the quotes go");
    Require(ReadTextAnswer("\"" + line) == line, "a quote left open runs to the line's end");
    Require(!ReadTextAnswer("\"" + line + "\"x"), "nothing may follow the closing quote");
  }
  return 0;
}
