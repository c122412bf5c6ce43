// Fuzzes the reading of TARVOLIN.CFG: the item syntax (ReadItem), the header (ReadDoorConfig)
// and the player lookup (FindPlayerEntry), over a file holding the fuzzer's bytes.
//
// Input: byte 0 chooses the size of the pieces reads hand out; byte 1 chooses the caller's
// user number (odd: one of the items read, so that lookups find entries; even: the next
// (byte 1 / 2) bytes); the rest is the file.
//
// Properties: reading items always comes to the end of data (62); no value is longer than
// the file, nor all values together; no value holds a NUL or a 1Ah; nothing after the first
// 1Ah counts; the items do not depend on how reads are cut into pieces; a file of clean
// records (what the set-up program writes) reads back as those records; the header is the
// first two items with the backslash rule; the lookup gives the first pair whose user number
// is the caller's, or 62, wherever reads are cut, and always closes the file, which it never
// changes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "common/errors.h"
#include "common/text.h"
#include "common/text_input_file.h"
#include "fuzz/piecewise_files.h"
#include "fuzz/property.h"

namespace tarvolin {
namespace {

constexpr char kConfigHostPath[] = "/work/TARVOLIN.CFG";

// Every item of `bytes`, read to the end of data, with reads cut into pieces of `pieceSize`.
std::vector<Text> ItemsOf(const std::string& bytes, size_t pieceSize) {
  FuzzServices fuzz(pieceSize);
  fuzz.files.AddFile(kConfigHostPath, bytes);
  std::vector<Text> items;
  TextInputFile file(fuzz.files, fuzz.fake.environment);
  file.Open(kConfigFileName);
  for (;;) {
    try {
      items.push_back(file.ReadItem());
    } catch (const RuntimeError& error) {
      Require(error.number == kInputPastEndOfFile,
              "reading items ends only with 62 at the end of data");
      break;
    }
    // Each item takes at least one byte, so there are never more items than bytes.
    Require(items.size() <= bytes.size(), "every item consumes a byte");
  }
  return items;
}

// The first pair (from record 1 on) whose user number is `caller`; nullopt for 62.
std::optional<PlayerEntry> ExpectedEntry(const std::vector<Text>& items, const Text& caller) {
  if (caller.empty()) return PlayerEntry{};
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    if (items[i] == caller) return PlayerEntry{items[i], items[i + 1]};
  }
  return std::nullopt;
}

void CheckLookup(const std::string& bytes, const std::vector<Text>& items, const Text& caller,
                 size_t pieceSize) {
  FuzzServices fuzz(pieceSize);
  fuzz.files.AddFile(kConfigHostPath, bytes);
  std::optional<PlayerEntry> found;
  try {
    found = FindPlayerEntry(fuzz.files, fuzz.fake.environment, caller);
  } catch (const RuntimeError& error) {
    Require(error.number == kInputPastEndOfFile, "the lookup fails only with 62");
  }
  std::optional<PlayerEntry> expected = ExpectedEntry(items, caller);
  Require(found.has_value() == expected.has_value(), "the lookup finds what the pairs hold");
  if (found) {
    Require(found->userNumber == expected->userNumber, "the entry's user number is the caller's");
    Require(found->raceNumber == expected->raceNumber, "the first matching pair wins");
  }
  Require(fuzz.files.OpenCount() == 0, "the lookup closes the file");
  Require(fuzz.files.files[kConfigHostPath] == bytes, "the lookup leaves the file unchanged");
}

void CheckHeader(const std::string& bytes, const std::vector<Text>& items) {
  FuzzServices fuzz(SIZE_MAX);
  fuzz.files.AddFile(kConfigHostPath, bytes);
  std::optional<DoorConfig> config;
  try {
    config = ReadDoorConfig(fuzz.files, fuzz.fake.environment);
  } catch (const RuntimeError& error) {
    Require(error.number == kInputPastEndOfFile, "the header fails only with 62");
  }
  Require(config.has_value() == (items.size() >= 2), "the header is the first two items");
  if (config) {
    Require(config->dropFilePath == items[0], "record 1 is the drop file's path");
    Require(config->gameDirectory == EnsureTrailingBackslash(items[1]),
            "record 2 is the game directory with the backslash rule");
    Require(config->gameDirectory.back() == '\\', "the game directory ends in a backslash");
  }
  Require(fuzz.files.OpenCount() == 0, "the header read closes the file");
}

// Records the set-up program can write and the door reads back unchanged: the fuzzer's bytes
// cut at CRs, each without the bytes the item syntax takes apart, without leading blanks and
// tabs and trailing blanks, and not starting with a double quote.
std::vector<Text> CleanRecords(const std::string& bytes) {
  std::vector<Text> records(1);
  for (char c : bytes) {
    if (c == '\r') {
      records.emplace_back();
    } else if (c != ',' && c != '\n' && c != '\0' && c != '\x1A' && c != '"') {
      records.back() += c;
    }
  }
  for (Text& record : records) {
    size_t start = record.find_first_not_of(" \t");
    record = start == Text::npos ? Text() : record.substr(start);
    record.erase(record.find_last_not_of(' ') + 1);
  }
  return records;
}

void CheckRoundTrip(const std::string& bytes, size_t pieceSize) {
  std::vector<Text> records = CleanRecords(bytes);
  std::string file;
  for (const Text& record : records) file += record + "\r\n";
  Require(ItemsOf(file, pieceSize) == records, "clean records read back as written");
}

}  // namespace
}  // namespace tarvolin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvolin;
  // Inputs stay below the text limit, beyond which a long value raises 5 instead.
  if (size < 2 || size > kMaxTextLength) return 0;
  size_t pieceSize = PieceSizeOf(data[0]);
  unsigned char callerChoice = data[1];
  std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  Text caller;
  if (!(callerChoice & 1)) {
    size_t length = std::min<size_t>(callerChoice / 2, bytes.size());
    caller = bytes.substr(0, length);
    bytes.erase(0, length);
  }

  std::vector<Text> items = ItemsOf(bytes, SIZE_MAX);
  size_t total = 0;
  for (const Text& item : items) {
    Require(item.size() <= bytes.size(), "no value is longer than the file");
    Require(item.find('\0') == Text::npos, "NULs are dropped");
    Require(item.find('\x1A') == Text::npos, "a 1Ah ends the data");
    total += item.size();
  }
  Require(total <= bytes.size(), "the values together are no longer than the file");
  Require(ItemsOf(bytes, pieceSize) == items, "items do not depend on how reads are cut");
  size_t mark = bytes.find('\x1A');
  if (mark != std::string::npos) {
    Require(ItemsOf(bytes.substr(0, mark), SIZE_MAX) == items, "nothing after a 1Ah counts");
  }

  if (callerChoice & 1) {
    if (!items.empty()) caller = items[(callerChoice / 2) % items.size()];
  }
  CheckLookup(bytes, items, caller, pieceSize);
  CheckHeader(bytes, items);
  CheckRoundTrip(bytes, pieceSize);
  return 0;
}
