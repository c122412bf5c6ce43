// Benchmark helper: the least a relay between lrzsz and a caller's Telnet connection can do,
// as the baseline of the Telnet benchmarks.
#pragma once

namespace tarvolin::testing {

// Copies between `program` (lrzsz's end of a socket pair) and `connection` until `program`
// ends: FFh doubled toward the connection, IAC IAC undone from it, nothing else. Blocking, one
// thread each way; neither descriptor is closed.
void BareIacRelay(int program, int connection);

}  // namespace tarvolin::testing
