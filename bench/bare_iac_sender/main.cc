// The baseline's sender in the benchmark of many nodes (bench/many_nodes.cc): sz behind the
// bare IAC relay (bare_iac_relay.h) in a process of its own, as the door runs the adapter in
// front of sz, so that the relays of a hundred nodes do not share the benchmark's process.
//   bare_iac_sender FD SZ ARGUMENTS...
// FD is the caller's connection, inherited; SZ (a path) runs with ARGUMENTS, its standard input
// and output a socket pair whose other end the relay copies to FD, its standard error
// discarded. Exits with sz's exit code; 1 when sz could not be started, 2 on a wrong command
// line.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "bench/bare_iac_sender/bare_iac_relay.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  int connection = std::atoi(argv[1]);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t sz = -1;
  int started = posix_spawn(&sz, argv[2], &actions, nullptr, argv + 2, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pair[1]);
  if (started != 0) return 1;
  tarvolin::testing::BareIacRelay(pair[0], connection);
  int status = 0;
  if (waitpid(sz, &status, 0) != sz || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}
