/*
 * Answers poll requests from an epoll set that is rebuilt only when the list differs from the last
 * one. Wait compares the list with registered_, has Register rebuild the set on a difference, then
 * maps what epoll reports back onto the entries. A list that epoll refuses is remembered too, and
 * goes to poll on each call until the list changes.
 */
#include "platform/posix/repeated_poll.h"

#include <unistd.h>

#include <algorithm>

namespace tarvolin {
namespace {

// Order counts, so the same entries rearranged are registered afresh; revents is left out because
// Wait overwrites it.
bool SameList(const std::vector<struct pollfd>& a, const std::vector<struct pollfd>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const struct pollfd& x, const struct pollfd& y) {
                      return x.fd == y.fd && x.events == y.events;
                    });
}

// The distinct descriptors of `fds`, each with what all its entries ask.
std::vector<struct pollfd> Merged(const std::vector<struct pollfd>& fds) {
  std::vector<struct pollfd> merged;
  // An epoll set takes a descriptor only once, so {5, POLLIN} and {5, POLLOUT} become one entry
  // asking for both.
  for (const struct pollfd& entry : fds) {
    if (entry.fd < 0) continue;
    auto same = std::find_if(merged.begin(), merged.end(),
                             [&](const struct pollfd& m) { return m.fd == entry.fd; });
    if (same == merged.end()) {
      merged.push_back({entry.fd, entry.events, 0});
    } else {
      same->events = static_cast<short>(same->events | entry.events);
    }
  }
  return merged;
}

}  // namespace

RepeatedPoll::~RepeatedPoll() {
  if (epoll_ >= 0) close(epoll_);
}

bool RepeatedPoll::Register(const std::vector<struct pollfd>& fds) {
  // A descriptor closed since is gone from the set already: its removal fails harmlessly.
  if (epoll_ >= 0 && usable_) {
    for (const struct pollfd& old : Merged(registered_)) {
      epoll_ctl(epoll_, EPOLL_CTL_DEL, old.fd, nullptr);
    }
  }
  // Recorded before anything can fail, so that a refused list compares equal next time and is not
  // tried again.
  registered_ = fds;
  if (epoll_ < 0) epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return false;
  std::vector<struct pollfd> merged = Merged(fds);
  for (size_t i = 0; i < merged.size(); ++i) {
    struct epoll_event event = {};
    // Going through unsigned short keeps a set top bit from spreading into epoll's own high flags.
    event.events = static_cast<uint32_t>(static_cast<unsigned short>(merged[i].events));
    event.data.fd = merged[i].fd;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, merged[i].fd, &event) != 0) {
      // Takes back the partial set: with usable_ false, the next Register skips its removal, and a
      // leftover would make adding that descriptor again fail.
      for (size_t added = 0; added < i; ++added) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, merged[added].fd, nullptr);
      }
      return false;
    }
  }
  // epoll_wait refuses room for zero events, so an empty list still gets one.
  ready_.resize(std::max<size_t>(merged.size(), 1));
  return true;
}

int RepeatedPoll::Wait(std::vector<struct pollfd>* fds, int timeoutMs) {
  if (!SameList(*fds, registered_)) usable_ = Register(*fds);
  if (!usable_) return poll(fds->data(), fds->size(), timeoutMs);
  int count = epoll_wait(epoll_, ready_.data(), static_cast<int>(ready_.size()), timeoutMs);
  if (count < 0) return -1;
  int found = 0;
  for (struct pollfd& entry : *fds) {
    entry.revents = 0;
    for (int i = 0; i < count; ++i) {
      if (ready_[static_cast<size_t>(i)].data.fd != entry.fd) continue;
      // The event covers all entries of the descriptor, so each keeps only what it asked for, plus
      // hang-up and error.
      uint32_t wanted = static_cast<uint32_t>(static_cast<unsigned short>(entry.events)) |
                        EPOLLHUP | EPOLLERR;
      entry.revents = static_cast<short>(ready_[static_cast<size_t>(i)].events & wanted);
    }
    if (entry.revents) ++found;
  }
  return found;
}

}  // namespace tarvolin
