/*
 * Plays the opening Telnet exchange through a single TelnetLayer, which makes the requests and
 * then takes in the answers, so that the state it saves reflects both. Any mismatch yields an
 * empty string.
 */
#include "tests/telnet_door_side.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/codecs/telnet.h"
#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 10000;

// Reads exactly `count` bytes from `fd`; fewer when they do not come within the deadline.
std::string ReadExactly(int fd, size_t count) {
  std::string bytes;
  for (long long deadline = NowMs() + kDeadlineMs; bytes.size() < count && NowMs() < deadline;) {
    struct pollfd poller = {fd, POLLIN, 0};
    if (poll(&poller, 1, static_cast<int>(deadline - NowMs())) <= 0) continue;
    char buffer[64];
    // Never asks for more than is still missing, so bytes after the answers stay in the descriptor
    // for whoever reads it next.
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

}  // namespace

std::string NegotiateAsTheDoor(int server, bool binaryAgreed) {
  TelnetLayer door;
  std::string start = door.Start();
  if (write(server, start.data(), start.size()) != static_cast<ssize_t>(start.size())) return "";
  std::string answers = ReadExactly(server, 15);
  std::string data, reply;
  door.Receive(answers, &data, &reply);
  // Both directions must equal binaryAgreed: when it is false, BINARY in force one way alone is a
  // failure too.
  if (answers.size() != 15 || !data.empty() || !reply.empty() ||
      door.options().weBinary != binaryAgreed || door.options().theyBinary != binaryAgreed) {
    return "";
  }
  return door.Saved();
}

}  // namespace tarvolin::testing
