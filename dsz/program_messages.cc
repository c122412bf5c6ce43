#include "dsz/program_messages.h"

namespace tarvolin {
namespace {

// rz's words when it begins a file, and in each of its messages about a skipped one. They are
// read with the messages in English (rz runs with LC_ALL=C).
constexpr std::string_view kTakenUp = "Receiving: ";

bool TellsOfASkippedFile(std::string_view line) {
  return line.starts_with("Skipped") || line.find("skipped") != std::string_view::npos;
}

// `line` counted and written for the SysOp; "" for a blank one.
std::string Finished(ProgramMessages* messages, std::string_view line) {
  if (line.find_first_not_of(' ') == std::string_view::npos) return "";
  if (line.starts_with(kTakenUp)) {
    ++messages->filesTakenUp;
  } else if (TellsOfASkippedFile(line)) {
    messages->fileSkipped = true;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (char c : line) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown + "\n";
}

}  // namespace

std::string ShowableLines(ProgramMessages* messages, std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      shown += Finished(messages, messages->line);
      messages->line.clear();
      continue;
    }
    messages->line += c;
    if (messages->line.size() == kLongestMessageLine) {
      shown += Finished(messages, messages->line);
      messages->line.clear();
    }
  }
  return shown;
}

std::string RestOfMessages(ProgramMessages* messages) {
  std::string shown = Finished(messages, messages->line);
  messages->line.clear();
  return shown;
}

}  // namespace tarvolin
