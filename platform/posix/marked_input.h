// Reads the byte stream of a tty set to INPCK and PARMRK, in which the driver marks what went
// wrong: a byte c with a framing error arrives as FF 00 c, a break as FF 00 00, and a real FF
// doubled as FF FF. A read may end anywhere inside a mark; the decoder keeps its place.
#pragma once

#include <vector>

#include "platform/serial_port.h"

namespace tarvolin {

class MarkedInput {
 public:
  // Takes one byte of the stream; appends to `bytes` what it completes.
  void Feed(unsigned char byte, std::vector<ReceivedByte>* bytes);
  // Forgets a mark begun (the stream starts afresh, after its input was dropped).
  void Reset() { place_ = Place::kPlain; }

 private:
  enum class Place { kPlain, kAfterFF, kAfterFF00 };
  Place place_ = Place::kPlain;
};

}  // namespace tarvolin
