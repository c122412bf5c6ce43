/*
 * Serves typed input from queues: ReadByte takes from input, which is refilled from typedLater
 * only in a wait without limit, so a timed wait never uses up those keys.
 */
#include "platform/fake/fake_terminal.h"

namespace tarvolin {

bool FakeTerminal::Size(int* r, int* c) {
  if (!sizeKnown) return false;
  *r = rows;
  *c = columns;
  return true;
}

void FakeTerminal::EnterRawMode() {
  if (!inputIsTerminal) return;
  rawMode = true;
  ++rawModeEntered;
}

Terminal::Read FakeTerminal::ReadByte(int timeoutMs, unsigned char* byte) {
  if (input.empty() && timeoutMs < 0 && !typedLater.empty()) {
    Type(typedLater.front());
    typedLater.pop_front();
  }
  if (input.empty()) {
    if (timeoutMs < 0) return Read::kEnd;
    clock_.SleepMs(timeoutMs);
    return Read::kTimeout;
  }
  *byte = input.front();
  input.pop_front();
  return Read::kByte;
}

void FakeTerminal::DiscardInput() {
  if (atDiscard) atDiscard();
  ++discards;
  input.clear();
  // Added after the clear, so these keys survive the drop.
  Type(typedAfterDiscard);
  typedAfterDiscard.clear();
}

}  // namespace tarvolin
