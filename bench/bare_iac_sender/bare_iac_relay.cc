/*
 * Undoes Telnet's FFh doubling on a second thread while the calling thread applies it the other
 * way, then joins that thread before returning.
 */
#include "bench/bare_iac_sender/bare_iac_relay.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace tarvolin::testing {

void BareIacRelay(int program, int connection) {
  std::thread up([&] {
    char buffer[16384];
    // Kept across reads, so a doubled FFh split between two reads still yields one; four FFh in a
    // row yield two.
    bool afterIac = false;
    for (ssize_t n; (n = read(connection, buffer, sizeof buffer)) > 0;) {
      std::string data;
      for (ssize_t i = 0; i < n; ++i) {
        bool iac = buffer[i] == '\xFF';
        if (!iac || afterIac) data += buffer[i];
        afterIac = iac && !afterIac;
      }
      if (write(program, data.data(), data.size()) < 0) return;
    }
  });
  char buffer[16384];
  for (ssize_t n; (n = read(program, buffer, sizeof buffer)) > 0;) {
    std::string wire;
    for (ssize_t i = 0; i < n; ++i) {
      wire += buffer[i];
      if (buffer[i] == '\xFF') wire += buffer[i];
    }
    if (write(connection, wire.data(), wire.size()) < 0) break;
  }
  shutdown(connection, SHUT_RD);  // ends the other way's read
  up.join();
}

}  // namespace tarvolin::testing
