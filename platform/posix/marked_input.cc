#include "platform/posix/marked_input.h"

namespace tarvolin {

void MarkedInput::Feed(unsigned char byte, std::vector<ReceivedByte>* bytes) {
  switch (place_) {
    case Place::kPlain:
      if (byte == 0xFF) {
        place_ = Place::kAfterFF;
      } else {
        bytes->push_back({byte, false});
      }
      return;
    case Place::kAfterFF:
      place_ = Place::kPlain;
      if (byte == 0x00) {
        place_ = Place::kAfterFF00;
        return;
      }
      bytes->push_back({0xFF, false});          // FF FF is a real FF
      if (byte != 0xFF) Feed(byte, bytes);  // (the driver never puts anything else after FF)
      return;
    case Place::kAfterFF00:
      place_ = Place::kPlain;
      bytes->push_back({byte, true});  // a framing error on `byte`, or a break when it is 0
      return;
  }
}

}  // namespace tarvolin
