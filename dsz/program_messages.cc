#include "dsz/program_messages.h"

#include <charconv>

#include "common/text.h"

namespace tarvolin {
namespace {

// lrzsz's words, read with its messages in English (sz and rz run with LC_ALL=C).
constexpr std::string_view kTakenUp = "Receiving: ";  // rz begins a file
constexpr std::string_view kSending = "Sending: ";    // sz begins a file
constexpr std::string_view kWaiting = "rz waiting to receive.";  // may run on into a message
constexpr std::string_view kComplete = "Transfer complete";
constexpr std::string_view kSentCount = "Bytes Sent:";
constexpr std::string_view kReceivedCount = "Bytes received:";

bool TellsOfASkippedFile(std::string_view line) {
  return line.starts_with("Skipped") || line.find("skipped") != std::string_view::npos;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// The number at the start of `*text` after blanks, taken off it; nullopt when none is there.
std::optional<uint64_t> TakeNumber(std::string_view* text) {
  size_t start = text->find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  const char* end = text->data() + text->size();
  auto [stop, error] = std::from_chars(text->data() + start, end, value);
  if (error != std::errc()) return std::nullopt;
  text->remove_prefix(static_cast<size_t>(stop - text->data()));
  return value;
}

bool IsCount(std::string_view line) {
  return line.starts_with(kSentCount) || line.starts_with(kReceivedCount);
}

// Reads a count line, "Bytes Sent: N/ T   BPS:..." or, at the end, "Bytes Sent: N   BPS:...".
void ReadCount(ProgramMessages* messages, std::string_view line) {
  std::string_view rest = line.substr(line.find(':') + 1);
  std::optional<uint64_t> done = TakeNumber(&rest);
  if (!done) return;
  messages->bytesDone = done;
  if (rest.starts_with("/")) {
    rest.remove_prefix(1);
    if (std::optional<uint64_t> total = TakeNumber(&rest)) messages->bytesTotal = total;
  }
}

// `line` as it is to be shown (ending in LF), after noting what it tells; "" for a line that
// is not shown.
std::string Finished(ProgramMessages* messages, std::string_view line) {
  if (line.starts_with(kWaiting)) line.remove_prefix(kWaiting.size());
  if (IsBlank(line) || line.starts_with(kComplete) || line.starts_with(kSending)) return "";
  if (line.starts_with(kTakenUp)) {
    ++messages->filesTakenUp;
    return "";
  }
  if (IsCount(line)) {
    ReadCount(messages, line);
    return "";
  }
  if (TellsOfASkippedFile(line)) messages->fileSkipped = true;
  if (line.find("Security Violation") != std::string_view::npos) messages->nameRefused = true;
  return Escaped(line) + "\n";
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
  // lrzsz begins each count with a CR, so the latest one stays unfinished until the next:
  // it is read as soon as its figures are whole (its rate follows them).
  if (IsCount(messages->line) && messages->line.find("BPS:") != std::string::npos) {
    ReadCount(messages, messages->line);
  }
  return shown;
}

std::string RestOfMessages(ProgramMessages* messages) {
  std::string shown = Finished(messages, messages->line);
  messages->line.clear();
  return shown;
}

}  // namespace tarvolin
