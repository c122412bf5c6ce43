// The relay of a transfer program that runs on a socket pair of this process's own: the bytes
// between the caller's line and our end of the pair, through a RelayFilter
// (platform/relay.h). Used by the child programs' waits (posix_child_programs.cc).
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/error_number.h"
#include "platform/relay.h"

namespace tarvolin {

class ProgramRelay {
 public:
  // Whose the line's descriptors are.
  enum class Line {
    kOwn,        // this process's own (a device it opened), non-blocking
    kInherited,  // shared with whoever started this process: used as they are
  };

  ProgramRelay() = default;
  ProgramRelay(const ProgramRelay&) = delete;
  ProgramRelay& operator=(const ProgramRelay&) = delete;
  ~ProgramRelay() { Close(); }

  // Makes the program's socket pair and begins relaying between it and the line (`lineIn`
  // read, `lineOut` written; one descriptor may be both). An inherited line is never made
  // non-blocking, closed or changed. kNoError with *programOutput for the program's standard
  // output, its end of the pair (close-on-exec), or, on a line of our own with a filter that
  // passes the program's bytes unchanged (RelayFilter::PassesProgramBytes), the write end of a
  // pipe (close-on-exec) whose bytes go to the line; and *programLine for its standard input:
  // the read end of a pipe (close-on-exec) that the relay writes where the output is its end
  // of the pair, else (or where no pipe can be had) its end of the pair. The caller closes
  // both once the program has them. 68 "Device unavailable" when no socket pair can be made.
  ErrorNumber Open(int lineIn, int lineOut, Line line, RelayFilter* filter, int* programLine,
                   int* programOutput);
  bool Active() const { return programSide_ >= 0; }
  // Whether the line has been found closed (then nothing more is read from or written to it).
  bool LineClosed() const { return lineClosed_; }

  // Appends to *fds what the next poll is to watch for the relay.
  void Watch(std::vector<struct pollfd>* fds) const;
  // Moves what can be moved without blocking, each way: with `polled` (what Watch asked for,
  // after a poll) first where poll found a descriptor ready, then wherever it may. True the
  // one time it finds the line closed (end of file, a hang-up, a reset, an error); from then
  // on what the program writes is read and dropped.
  bool Move(const std::vector<struct pollfd>* polled = nullptr);
  // The filter's time (RelayFilter::WakeAtMs) while the line is open; kNoWake otherwise.
  int64_t WakeAtMs() const;
  // The filter's RelayFilter::EndsWait while the relay is open; false otherwise.
  bool EndsWait() const;
  // That time has come: gives the program what the filter has for it now.
  void AtTime(int64_t nowMs);
  // For a program that has ended: relays what it wrote last, giving the line up to
  // `timeoutMs` to take it, then closes our end of the pair. Nothing more is read from the
  // line.
  void Finish(Clock& clock, int timeoutMs);
  // Closes our end of the pair; whatever has not been relayed is dropped.
  void Close();

 private:
  // Each reads once, or writes what it can without blocking; true when a byte moved.
  bool ReadLine();
  bool WriteLine();
  bool ReadProgram();
  bool WriteProgram();
  // Writes what it holds of the program's output pipe to the line, and takes the next piece
  // out of the pipe once the line has taken all (after a hang-up: drops what comes); true when
  // a byte moved.
  bool MoveOutput();
  // Whether the program's output pipe, where there is one, has ended and all it held is gone.
  bool OutputDone() const {
    return programOutput_ < 0 || (outputClosed_ && outputStart_ == outputEnd_);
  }
  void LineGone();
  // Whether what is on the way to the program waits for the filter (RelayFilter::
  // HoldsCallerBytes): only while the line is open.
  bool ProgramHeld() const { return !lineClosed_ && filter_->HoldsCallerBytes(); }
  // Whether what the line's bytes give each way (for the program, and the filter's answers to
  // the caller) has room for another read of the line.
  bool LineRoom() const;

  // How the line is read and written without blocking.
  enum class Access {
    kDirect,       // our own non-blocking descriptor
    kSocketCalls,  // an inherited socket: MSG_DONTWAIT on each call
    kPolledFirst,  // another inherited descriptor: a poll before each read, small writes
  };

  RelayFilter* filter_ = nullptr;
  int lineIn_ = -1;
  int lineOut_ = -1;
  Access access_ = Access::kDirect;
  size_t piece_ = 0;  // for kPolledFirst: the most written at once after POLLOUT
  bool lineClosed_ = false;
  bool finishing_ = false;  // the program has ended: the line is only written
  int programSide_ = -1;  // our end of the program's socket pair, non-blocking
  // The write end of the program's input pipe, non-blocking; -1: its input goes on
  // programSide_.
  int programInput_ = -1;
  bool programClosed_ = false;  // the program's end has been closed by all who held it
  // The read end of the program's output pipe, non-blocking; -1: its output comes on
  // programSide_.
  int programOutput_ = -1;
  bool outputClosed_ = false;  // the pipe's write end has been closed by all and it is empty
  // What has been taken out of the pipe: bytes outputStart_ to outputEnd_ are not yet written.
  std::vector<char> output_;
  size_t outputStart_ = 0;
  size_t outputEnd_ = 0;
  // The line cut the last write short or refused it: it is not written again before a poll
  // says it may be.
  bool lineFull_ = false;
  std::string toProgram_;
  std::string toCaller_;
  std::vector<char> buffer_;  // for the reads
};

}  // namespace tarvolin
