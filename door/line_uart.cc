/*
 * Moves bytes between the serial device and the two queues, and keeps what each pass learns in
 * flags. MakeQueues has to succeed before Service or HandOver runs. Errors stay latched until
 * TakeLatchedError hands them out one call at a time.
 */
#include "door/line_uart.h"

#include <new>
#include <vector>

namespace tarvolin {
namespace {

constexpr unsigned char kErrorBit = 0x80;  // set on a byte that came with a line error

}  // namespace

bool LineUart::MakeQueues() {
  try {
    received_ = std::make_unique<ByteQueue>();
    toSend_ = std::make_unique<ByteQueue>();
  } catch (const std::bad_alloc&) {
    // The first queue may already exist when the second fails, so both are dropped.
    FreeQueues();
    return false;
  }
  // carrierSeen_ is left as it is, so DCD found low after a reopening still counts as a hang-up.
  flowStopped_ = lineError_ = overflow_ = hungUp_ = false;
  return true;
}

void LineUart::FreeQueues() {
  received_.reset();
  toSend_.reset();
}

void LineUart::Service() {
  lines_ = port_.ReadModemLines();
  flowStopped_ = !lines_.cts || !lines_.dsr;
  if (lines_.present && lines_.dcd) carrierSeen_ = true;
  if (lines_.present && !lines_.dcd && carrierSeen_) hungUp_ = true;

  std::vector<ReceivedByte> arrived;
  bool overrun = false;
  bool lost = false;
  port_.Receive(received_->Room(), &arrived, &overrun, &lost);
  if (overrun) lineError_ = true;
  if (lost) overflow_ = true;
  for (ReceivedByte byte : arrived) {
    if (byte.error) lineError_ = true;
    // A byte 0x41 that came with an error is queued as 0xC1.
    received_->Push(byte.error ? byte.value | kErrorBit : byte.value);
  }

  HandOver();
}

void LineUart::HandOver() {
  while (!flowStopped_ && !toSend_->Empty()) {
    size_t taken = port_.Send(toSend_->FirstRun());
    // The device takes nothing more for now; the rest stays queued for a later pass.
    if (taken == 0) break;
    toSend_->Drop(taken);
  }
  if (port_.HungUp()) hungUp_ = true;
}

ErrorNumber LineUart::TakeLatchedError() {
  if (lineError_) {
    lineError_ = overflow_ = false;
    return kDeviceIoError;
  }
  if (overflow_) {
    overflow_ = false;
    return kCommunicationBufferOverflow;
  }
  return kNoError;
}

}  // namespace tarvolin
