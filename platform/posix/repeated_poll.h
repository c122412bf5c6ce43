// A poll(2) for a wait that asks about much the same descriptors again and again, such as the
// wait for a program behind a relay, which wakes each time the caller's line has room: the
// descriptors stay registered in an epoll set between calls, so that a call with the same list
// as the one before costs no registration of each descriptor, only the wait itself.
#pragma once

#include <poll.h>
#include <sys/epoll.h>

#include <vector>

namespace tarvolin {

class RepeatedPoll {
 public:
  RepeatedPoll() = default;
  RepeatedPoll(const RepeatedPoll&) = delete;
  RepeatedPoll& operator=(const RepeatedPoll&) = delete;
  ~RepeatedPoll();

  // As poll(fds->data(), fds->size(), timeoutMs): fills in each entry's revents (of the events
  // it asks, and POLLHUP, POLLERR) and returns how many entries have some, 0 at the time-out,
  // -1 with errno when the wait failed (EINTR). An entry whose fd is negative is left out.
  // A descriptor must stay open from the call that first names it until the last: one closed
  // and opened again as another under the same number would keep its old registration. Where
  // epoll takes no descriptor of the list (a regular file), poll(2) serves.
  int Wait(std::vector<struct pollfd>* fds, int timeoutMs);

 private:
  // Makes the epoll set hold `fds` (what each descriptor's entries ask, together) in place of
  // what it held; false, with the set empty, when it cannot. Either way `fds` is then the list
  // the set was made for.
  bool Register(const std::vector<struct pollfd>& fds);

  int epoll_ = -1;
  std::vector<struct pollfd> registered_;  // the list the set was made for
  bool usable_ = false;  // the set holds registered_; false: poll(2) serves that list
  std::vector<struct epoll_event> ready_;
};

}  // namespace tarvolin
