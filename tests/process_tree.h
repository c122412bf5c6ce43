// Test helper: what /proc shows of processes, to see that a program left nothing behind.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvolin::testing {

// The processes that `pid` started, and theirs, as they are now.
std::vector<int> DescendantsOf(int pid);
// The name the kernel has for the process `pid` ("sz", "dsz"); empty when it has gone. For a
// built program that runs under the tests' emulator, the program's name, not the emulator's.
std::string ProcessName(int pid);
// When the process `pid` waits in poll (or ppoll), its time-out in milliseconds in hex as /proc
// shows poll's ("0x1388"), "0xffffffffffffffff" for none; nothing when it waits elsewhere.
std::optional<std::string> PollTimeOut(int pid);
// A figure of /proc/PID/status, such as "VmRSS" or "VmHWM" (in kB) or
// "voluntary_ctxt_switches"; -1 when the process or the figure is not there.
long long StatusFigure(int pid, const std::string& name);
// Whether a process called `name` runs among the descendants of `pid`.
bool RunsUnder(int pid, const std::string& name);
// True while the process `pid` runs (a zombie has ended: only its exit status is left).
bool ProcessAlive(int pid);
// The CPU seconds the running process `pid` has had so far, its own without its children's
// (from /proc/PID/schedstat, in nanoseconds); -1 when it cannot be read.
double OwnCpuSeconds(int pid);
// What /proc shows for this process's descriptor `fd`: a file's path ("/dev/pts/3"), or the
// kind and inode of what has none ("socket:[4711]").
std::string DescriptorLink(int fd);
// The processes other than this one with a descriptor open on `link` (a path, or what
// DescriptorLink gives).
std::vector<int> HoldersOf(const std::string& link);
// Waits up to `timeoutMs` until none of `pids` runs and no process but this one holds `link`
// open; true when that came.
bool WaitUntilAllGone(const std::vector<int>& pids, const std::string& link, int timeoutMs);
// Asks `condition` every 2 ms until it holds; true when it did within `timeoutMs`.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

}  // namespace tarvolin::testing
