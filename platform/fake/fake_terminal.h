// The platform's terminal for tests.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/fake/fake_clock.h"
#include "platform/terminal.h"

namespace tarvolin {

// Standard input and output: typed bytes queued in `input`, written bytes gathered in
// `output`. Waiting for input that is not there moves the clock on to the time-out; waiting
// without limit for input that never comes is the end of the input.
class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(FakeClock& clock) : clock_(clock) {}
  bool inputIsTerminal = true;
  bool inputIsSocket = false;
  bool outputIsTerminal = true;
  int rows = 25;
  int columns = 80;
  bool sizeKnown = true;
  bool rawMode = false;
  int rawModeEntered = 0;
  std::deque<unsigned char> input;
  std::string output;
  int discards = 0;
  // Keys the person types once the program has dropped what was typed before (the key pause
  // drops typed-ahead keys first).
  std::string typedAfterDiscard;
  // Keys typed while the program waits: each time it waits without limit and nothing is
  // there, the next of these arrives (typed ahead are the ones in `input`).
  std::deque<std::string> typedLater;
  // Runs each time the program drops what was typed ahead, before the drop.
  std::function<void()> atDiscard;
  // Runs with each write, before its bytes are added to `output`.
  std::function<void(std::string_view)> atWrite;

  void Type(const std::string& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

  bool InputIsTerminal() override { return inputIsTerminal; }
  bool OutputIsTerminal() override { return outputIsTerminal; }
  bool InputIsLive() override { return inputIsTerminal || inputIsSocket; }
  void Write(std::string_view bytes) override {
    if (atWrite) atWrite(bytes);
    output.append(bytes);
  }
  void Flush() override {}  // every write reaches `output` at once
  bool Size(int* r, int* c) override;
  void EnterRawMode() override;
  void RestoreMode() override { rawMode = false; }
  Read ReadByte(int timeoutMs, unsigned char* byte) override;
  bool HoldsInput() override { return !input.empty(); }  // what is typed counts as read in
  void DiscardInput() override;

 private:
  FakeClock& clock_;
};

}  // namespace tarvolin
