/*
 * Helpers for drop files read as a list of items: a bounded line reader that strips trailing
 * blanks, a digit check and a setting lookup with a fallback.
 */
#include "door/drop_lines.h"

#include "common/errors.h"
#include "common/text_input_file.h"

namespace tarvolin {
namespace {

Text WithoutTrailingBlanks(const Text& value) {
  size_t end = value.find_last_not_of(" \t");
  return end == Text::npos ? Text() : value.substr(0, end + 1);
}

}  // namespace

std::vector<Text> ReadItemLines(FileSystem& files, Environment& environment, const Text& path,
                                size_t least, size_t most) {
  TextInputFile file(files, environment);
  file.Open(path);
  std::vector<Text> lines;
  while (lines.size() < most) {
    Text line;
    try {
      line = file.ReadLine();
    } catch (const RuntimeError& error) {
      // The size is the number of lines already read. With `least` 11, data ending after 10 lines
      // passes the error on, while after 11 the list is returned as it is.
      if (error.number != kInputPastEndOfFile || lines.size() < least) throw;
      break;  // a shorter form of the file
    }
    lines.push_back(WithoutTrailingBlanks(line));
  }
  file.Close();
  return lines;
}

bool IsWholeNumber(const Text& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == Text::npos;
}

Text SettingOr(Environment& environment, const char* name, const Text& otherwise) {
  return environment.Get(name).value_or(otherwise);
}

}  // namespace tarvolin
