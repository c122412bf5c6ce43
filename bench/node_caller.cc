/*
 * Passes waiting and typing on to one of two callers: whether the constructor set peer_ decides,
 * for the object's whole life, between the Telnet client and the node's pseudo-terminal.
 */
#include "bench/node_caller.h"

namespace tarvolin::testing {
namespace {

constexpr int kCallerFd = 7;  // where the door finds the caller's socket on Telnet

}  // namespace

NodeCaller::NodeCaller(DoorNode& node, ChildOptions& options, bool telnet) : node_(node) {
  if (!telnet) return;
  // Takes effect only when the door is started from `options` after this constructor.
  options.environment["TARVOLIN_COM1"] = "telnet:" + std::to_string(kCallerFd);
  options.inherited[kCallerFd] = connection_.ServerFd();
  options.errorFile = "/dev/null";
  peer_ = std::make_unique<TelnetPeer>(connection_.TakeClientFd(), TelnetPeer::Habits{});
}

bool NodeCaller::WaitFor(const std::string& wanted, int timeoutMs) {
  return peer_ ? peer_->WaitFor(wanted, timeoutMs) : node_.caller.WaitFor(wanted, timeoutMs);
}

void NodeCaller::Type(const std::string& keys) {
  if (peer_) {
    peer_->Type(keys);
  } else {
    node_.caller.Type(keys);
  }
}

}  // namespace tarvolin::testing
