// Benchmark helper: the caller of a node, either on the node's pseudo-terminal or on a Telnet
// connection on 127.0.0.1 whose client (the tests' Telnet peer) agrees to what the door asks.
#pragma once

#include <memory>
#include <string>

#include "tests/child_process.h"
#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/telnet_peer.h"

namespace tarvolin::testing {

class NodeCaller {
 public:
  // The caller of `node`, which must outlive it. With `telnet`, sets `options` so that the
  // door finds the connection at descriptor 7 as TARVOLIN_COM1, its standard error discarded.
  NodeCaller(DoorNode& node, ChildOptions& options, bool telnet);

  // True once `wanted` has reached the caller, within `timeoutMs`.
  bool WaitFor(const std::string& wanted, int timeoutMs);
  // Sends `keys` to the door.
  void Type(const std::string& keys);

 private:
  DoorNode& node_;
  LoopbackConnection connection_;
  std::unique_ptr<TelnetPeer> peer_;  // on Telnet only
};

}  // namespace tarvolin::testing
