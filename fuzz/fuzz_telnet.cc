// Fuzzes the undoing of Telnet on the bytes a caller's connection brings (TelnetLayer).
//
// Input: byte 0 chooses where the wire is cut into two reads, and whether the layer started
// (its requests out) and is saved and restored at the cut; the rest is the wire.
//
// Properties: the data, the answers and the options do not depend on where the wire is cut,
// nor on a save and restore there; there is never more data than wire; every answer is a
// three-byte IAC WILL/WONT/DO/DONT with an option, and no more than one per three wire bytes,
// so an answer never answers an answer; a wire without IAC and without CR is its own data;
// the saved state is printable and restores; what is sent in the final state, undone by a
// client that agrees with it on BINARY, comes back as it was (a CR LF as CR while not BINARY).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/property.h"
#include "platform/codecs/telnet.h"

namespace tarvolin {
namespace {

struct Outcome {
  std::string data, reply, saved;
};

Outcome Undo(const std::string& wire, size_t cut, bool started, bool restoreAtCut) {
  TelnetLayer layer;
  if (started) layer.Start();
  Outcome outcome;
  layer.Receive(std::string_view(wire).substr(0, cut), &outcome.data, &outcome.reply);
  if (restoreAtCut) {
    std::optional<TelnetLayer> restored = TelnetLayer::Restore(layer.Saved());
    Require(restored.has_value(), "a saved state restores");
    layer = *restored;
  }
  layer.Receive(std::string_view(wire).substr(cut), &outcome.data, &outcome.reply);
  outcome.saved = layer.Saved();
  return outcome;
}

}  // namespace
}  // namespace tarvolin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tarvolin;
  if (size == 0) return 0;
  std::string wire(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  size_t cut = wire.empty() ? 0 : (bytes[0] >> 2) % (wire.size() + 1);
  bool started = bytes[0] & 1;
  Outcome whole = Undo(wire, 0, started, false);
  Outcome split = Undo(wire, cut, started, (bytes[0] & 2) != 0);
  Require(whole.data == split.data && whole.reply == split.reply && whole.saved == split.saved,
          "where the wire is cut changes nothing");
  Require(whole.data.size() <= wire.size(), "no more data than wire");
  Require(whole.reply.size() % 3 == 0 && whole.reply.size() <= wire.size(),
          "answers are whole and no more than one per command");
  for (size_t i = 0; i < whole.reply.size(); i += 3) {
    auto verb = static_cast<unsigned char>(whole.reply[i + 1]);
    Require(static_cast<unsigned char>(whole.reply[i]) == 0xFF && verb >= 0xFB,
            "an answer is IAC WILL/WONT/DO/DONT option");
  }
  if (wire.find('\xff') == std::string::npos && wire.find('\r') == std::string::npos) {
    Require(whole.data == wire, "plain bytes are their own data");
  }
  for (char c : whole.saved) Require(c > ' ' && c < 0x7F, "the saved state is printable");

  // Whatever the wire left agreed: the fuzzer's bytes sent through a layer in that state and
  // undone by a client in BINARY from us exactly when we are in it come back whole.
  std::optional<TelnetLayer> sender = TelnetLayer::Restore(whole.saved);
  Require(sender.has_value(), "the final state restores");
  bool binary = sender->options().weBinary;
  TelnetLayer receiver;  // the client, in BINARY from us when we are
  std::string ignored;
  if (binary) receiver.Receive(std::string_view("\xff\xfb\0", 3), &ignored, &ignored);
  std::string back, reply;
  receiver.Receive(sender->Send(wire), &back, &reply);
  Require(back == wire && reply.empty(), "sent data comes back, in BINARY or not");
  return 0;
}
