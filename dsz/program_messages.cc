#include "dsz/program_messages.h"

#include <charconv>
#include <utility>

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

// A caller's name as it is shown: quoted, and escaped with the double quote too, so that the
// name ends where its closing quote is.
std::string QuotedName(std::string_view name) { return "\"" + Escaped(name, "\"") + "\""; }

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

// Reads a count line, "Bytes Sent: N/ T   BPS:..." or, at the end, "Bytes Sent: N   BPS:...",
// for its T.
void ReadCount(ProgramMessages* messages, std::string_view line) {
  std::string_view rest = line.substr(line.find(':') + 1);
  if (!TakeNumber(&rest)) return;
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
  std::string shown(line);
  if (!shown.starts_with(messages->program + ":")) shown = messages->program + ": " + shown;
  return shown + "\n";
}

// `line` is the unfinished line with `text` (as it is shown, escaped) added to it; a line that
// grows too long is shown cut, and the rest of it dropped.
void AddToLine(ProgramMessages* messages, std::string_view text, std::string* shown) {
  if (messages->lineCut) return;
  messages->line += text;
  if (messages->line.size() < kLongestMessageLine) return;
  // Cut before an escape that would be cut in two (every backslash shown begins one).
  size_t cut = kLongestMessageLine;
  size_t escape = messages->line.rfind('\\', cut - 1);
  if (escape != std::string::npos && escape + 4 > cut) cut = escape;
  messages->line.resize(cut);
  *shown += Finished(messages, messages->line + "...");
  messages->line.clear();
  messages->lineCut = true;
}

// How the caller's names match `input` from its start: the longest that is there whole
// (*whole), or, when none is, whether `input` is the beginning of one.
bool MatchName(const std::vector<std::string>& names, std::string_view input,
               const std::string** whole) {
  *whole = nullptr;
  bool begun = false;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (input.starts_with(name)) {
      if (*whole == nullptr || name.size() > (*whole)->size()) *whole = &name;
    } else if (input.size() < name.size() && name.starts_with(input)) {
      begun = true;
    }
  }
  return begun;
}

}  // namespace

std::string ShowableLines(ProgramMessages* messages, std::string_view bytes) {
  std::string input = std::exchange(messages->held, {});
  input += bytes;
  std::string shown;
  for (size_t at = 0; at < input.size();) {
    if (!messages->line.empty() && messages->line.back() == ' ') {
      const std::string* name = nullptr;
      std::string_view rest = std::string_view(input).substr(at);
      if (MatchName(messages->callerNames, rest, &name) && name == nullptr) {
        messages->held = std::string(rest);
        break;
      }
      if (name != nullptr) {
        AddToLine(messages, QuotedName(*name), &shown);
        at += name->size();
        continue;
      }
    }
    char c = input[at++];
    if (c == '\r' || c == '\n') {
      if (!messages->lineCut) shown += Finished(messages, messages->line);
      messages->line.clear();
      messages->lineCut = false;
      continue;
    }
    AddToLine(messages, Escaped(std::string_view(&c, 1)), &shown);
  }
  // lrzsz begins each count with a CR, so the latest one stays unfinished until the next:
  // it is read as soon as its figures are whole (its rate follows them).
  if (IsCount(messages->line) && messages->line.find("BPS:") != std::string::npos) {
    ReadCount(messages, messages->line);
  }
  return shown;
}

std::string RestOfMessages(ProgramMessages* messages) {
  // What was held for a name that never came whole is plain text after all.
  std::vector<std::string> names = std::exchange(messages->callerNames, {});
  std::string shown = ShowableLines(messages, "");
  messages->callerNames = std::move(names);
  if (!messages->lineCut) shown += Finished(messages, messages->line);
  messages->line.clear();
  messages->lineCut = false;
  return shown;
}

}  // namespace tarvolin
