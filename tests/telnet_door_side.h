// Test helper: the door's part of a Telnet connection before it runs DSZ, played on the
// server's end with the product's Telnet layer (platform/codecs/telnet.h).
#pragma once

#include <string>

namespace tarvolin::testing {

// Opens the connection on `server` with the door's five requests, takes the client's five
// answers (three bytes each) and returns the state the door hands to DSZ in
// TARVOLIN_TELNET_STATE. Empty when the answers did not come, or when BINARY is not in force
// both ways exactly when `binaryAgreed` (or an answer was answered).
std::string NegotiateAsTheDoor(int server, bool binaryAgreed);

}  // namespace tarvolin::testing
