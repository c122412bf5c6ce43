// Benchmark helper: the CPU time a started program cost the machine, its own and that of every
// process it started. A process's children are counted once it has waited for them, and so on
// down: the door makes itself the child subreaper and waits for all that the adapter started,
// so the figure of a door holds the adapter and the sz or rz behind it.
#pragma once

#include "tests/child_process.h"
#include "tests/process_tree.h"  // OwnCpuSeconds, a running process's own CPU time

namespace tarvolin::testing {

struct TreeCpu {
  int exitCode = -1;     // as ChildProcess::Wait gives it
  double seconds = -1;   // user + system; -1 when the process did not end in time
  long switches = 0;     // the times they slept (voluntary context switches)
};

// Waits up to `timeoutMs` for `process` to end (it is then killed, as ChildProcess::Wait does)
// and gives its CPU time and sleeps with those of every descendant waited for. The time comes from this
// process's own count of its waited-for children, read just before and just after `process`
// is reaped: nothing else here may reap a child in the meantime (one thread only).
TreeCpu WaitForTreeCpu(ChildProcess& process, int timeoutMs);

}  // namespace tarvolin::testing
