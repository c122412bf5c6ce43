// Test helper: the line between the caller's terminal program and the door, as a relay of the
// test's own that sees every byte. The caller's program (lrzsz's sz or rz) runs on a socket pair,
// so nothing it writes is lost to its own flush as it ends; a thread copies between that pair
// and the caller's end of the door's line (the master side of its pseudo-terminal), and keeps
// what passed each way with the time it passed. Asked to, it loses the "OO" a sender writes
// after its ZFIN, as a line does when the sender's terminal program flushes it away as it ends,
// and nothing else. Asked to, it turns every LF the door's side sends into CR LF, as a BBS does
// that rewrites a door's output so.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvolin::testing {

// The hex header that ends a ZModem session ("**" ZDLE "B" then type 08, ZFIN), as both ends
// send it.
extern const char kZfinHeader[];

// How often `pattern` occurs in `bytes` (not overlapping).
int Occurrences(const std::string& bytes, const std::string& pattern);

class CallerLineTap {
 public:
  enum class SendersEnd { kPassed, kLost };
  enum class DoorsLineFeeds { kKept, kMadeCrLf };
  // Relays between `line` (not taken over; non-blocking until the destructor puts its flags
  // back) and a new socket pair.
  CallerLineTap(int line, SendersEnd sendersEnd,
                DoorsLineFeeds doorsLineFeeds = DoorsLineFeeds::kKept);
  ~CallerLineTap();  // stops the thread, closes the pair
  CallerLineTap(const CallerLineTap&) = delete;
  CallerLineTap& operator=(const CallerLineTap&) = delete;

  // The end of the pair for the caller's program (ChildOptions::lineFd), close-on-exec.
  int ProgramFd() const { return programFd_; }
  // Everything that has passed so far from the caller's program to the line, and from the line
  // to the program (what the door's side sent, whether or not the program was still there).
  std::string FromProgram() const;
  std::string ToProgram() const;
  // The monotonic time (NowMs) at which byte `offset` of FromProgram() passed; -1 when it has
  // not.
  long long FromProgramTimeMs(size_t offset) const;
  // How many of the sender's bytes were lost after its ZFIN.
  int Lost() const;

 private:
  void Run();
  void Passed(const char* bytes, size_t size, bool fromProgram);
  // `bytes` from the sender without any 'O' once its ZFIN has passed; *tail follows the
  // sender's last bytes until then.
  std::string LoseSendersEnd(const std::string& bytes, std::string* tail);

  int line_;
  int lineFlags_ = 0;
  int pair_ = -1;  // our end
  int programFd_ = -1;
  SendersEnd sendersEnd_;
  DoorsLineFeeds doorsLineFeeds_;
  int stopPipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::string fromProgram_;
  std::string toProgram_;
  std::vector<std::pair<size_t, long long>> fromProgramTimes_;  // chunk start -> time
  int lost_ = 0;
  std::thread thread_;
};

}  // namespace tarvolin::testing
