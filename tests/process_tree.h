// Test helper: what /proc shows of processes, to see that a program left nothing behind.
#pragma once

#include <string>
#include <vector>

namespace tarvolin::testing {

// The processes that `pid` started, and theirs, as they are now.
std::vector<int> DescendantsOf(int pid);
// The name the kernel has for the process `pid` ("sz", "dsz"); empty when it has gone.
std::string ProcessName(int pid);
// True while the process `pid` runs (a zombie has ended: only its exit status is left).
bool ProcessAlive(int pid);
// The processes other than this one with a descriptor open on the file `path`.
std::vector<int> HoldersOf(const std::string& path);
// Waits up to `timeoutMs` until none of `pids` runs and no process but this one holds `path`
// open; true when that came.
bool WaitUntilAllGone(const std::vector<int>& pids, const std::string& path, int timeoutMs);

}  // namespace tarvolin::testing
