// Fuzzes the following of a ZModem session in the bytes a caller sends (ZmodemFollower).
//
// Input: byte 0 chooses where the caller's bytes are cut into two reads; the rest is what the
// caller sends during an upload, after which rz answers with its ZFIN at 1000 ms.
//
// Properties: what the follower concludes (the "OO" to give and when, the caller's abort) does
// not depend on where the bytes are cut; bytes without a ZDLE (CAN) are never a session's end
// nor an abort; "OO" is given only at half a second after rz's ZFIN, and once; a download
// never gives anything.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dsz/zmodem_follower.h"
#include "fuzz/property.h"

namespace tarvolin {
namespace {

const std::string kRzZfin = std::string("**\x18" "B0800000000022d\r\x8a");

struct Outcome {
  int64_t wakeAtMs = -1;
  bool aborted = false;
  std::string given;
};

Outcome Follow(bool upload, const std::string& fromCaller, size_t cut) {
  ZmodemFollower follower(upload);
  follower.FromCaller(std::string_view(fromCaller).substr(0, cut));
  follower.FromCaller(std::string_view(fromCaller).substr(cut));
  follower.FromProgram(kRzZfin, 1000);
  Outcome outcome;
  outcome.wakeAtMs = follower.WakeAtMs();
  outcome.aborted = follower.CallerAborted();
  follower.AtTime(1499, &outcome.given);
  Require(outcome.given.empty(), "nothing is given before its time");
  follower.AtTime(1500, &outcome.given);
  follower.AtTime(99999, &outcome.given);
  Require(follower.WakeAtMs() == -1, "once given, nothing more is asked for");
  return outcome;
}

}  // namespace
}  // namespace tarvolin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tarvolin;
  if (size == 0) return 0;
  std::string fromCaller(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  size_t cut = fromCaller.empty() ? 0 : bytes[0] % (fromCaller.size() + 1);

  Outcome whole = Follow(true, fromCaller, fromCaller.size());
  Outcome cutOnce = Follow(true, fromCaller, cut);
  Require(whole.wakeAtMs == cutOnce.wakeAtMs && whole.aborted == cutOnce.aborted &&
              whole.given == cutOnce.given,
          "where the bytes are cut changes nothing");
  Require(whole.wakeAtMs == -1 || whole.wakeAtMs == 1500, "the wake is half a second after");
  Require(whole.given == (whole.wakeAtMs == -1 ? "" : "OO"), "\"OO\" is given when asked for");
  if (fromCaller.find('\x18') == std::string::npos) {
    Require(whole.wakeAtMs == -1 && !whole.aborted, "no ZDLE, no end and no abort");
  }
  Outcome download = Follow(false, fromCaller, cut);
  Require(download.wakeAtMs == -1 && download.given.empty(), "a download is given nothing");
  Require(download.aborted == whole.aborted, "the abort is told either way");
  return 0;
}
