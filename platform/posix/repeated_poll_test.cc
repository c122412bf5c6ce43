// RepeatedPoll answers as poll(2) does, call after call: with the list unchanged (its epoll set
// kept), after the list changes, with one descriptor in two entries, and with a regular file,
// which epoll does not take.
#include "platform/posix/repeated_poll.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "tests/child_process.h"

namespace tarvolin {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(ends_), 0); }
  ~Pipe() {
    close(ends_[0]);
    close(ends_[1]);
  }
  int ReadEnd() const { return ends_[0]; }
  int WriteEnd() const { return ends_[1]; }

 private:
  int ends_[2] = {-1, -1};
};

TEST(RepeatedPoll, AnswersAsPollDoesCallAfterCall) {
  Pipe quiet, busy;
  ASSERT_EQ(write(busy.WriteEnd(), "x", 1), 1);
  RepeatedPoll poller;
  std::vector<struct pollfd> fds = {{quiet.ReadEnd(), POLLIN, 0}, {busy.ReadEnd(), POLLIN, 0}};
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(poller.Wait(&fds, 1000), 1);
    EXPECT_EQ(fds[0].revents, 0);
    EXPECT_EQ(fds[1].revents, POLLIN);
  }
  fds = {{quiet.ReadEnd(), POLLIN, 0}};
  EXPECT_EQ(poller.Wait(&fds, 10), 0) << "a time-out";
  ASSERT_EQ(write(quiet.WriteEnd(), "y", 1), 1);
  EXPECT_EQ(poller.Wait(&fds, 1000), 1);
  EXPECT_EQ(fds[0].revents, POLLIN);

  // One descriptor in two entries: each is told only what it asked (and a hang-up).
  fds = {{busy.WriteEnd(), POLLIN, 0}, {busy.WriteEnd(), POLLOUT, 0}};
  EXPECT_EQ(poller.Wait(&fds, 1000), 1);
  EXPECT_EQ(fds[0].revents, 0);
  EXPECT_EQ(fds[1].revents, POLLOUT);
}

TEST(RepeatedPoll, ARegularFileInTheListIsAnsweredByPoll) {
  testing::TemporaryDirectory directory;
  int file = open(directory.Write("plain", "data").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  Pipe quiet;
  RepeatedPoll poller;
  std::vector<struct pollfd> fds = {{quiet.ReadEnd(), POLLIN, 0}, {file, POLLIN, 0}};
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(poller.Wait(&fds, 1000), 1);
    EXPECT_EQ(fds[0].revents, 0);
    EXPECT_EQ(fds[1].revents, POLLIN);
  }
  close(file);
}

}  // namespace
}  // namespace tarvolin
