// The door on a connection a BBS hands it: the caller's Telnet connection on an inherited
// descriptor (TARVOLIN_COM1=telnet:N) or on standard input and output (telnet:stdio), and a
// clean connection on an inherited descriptor (fd:N). The caller is a real TCP connection on
// 127.0.0.1 with a Telnet peer at its far end, or a socket pair; the local screen goes to
// standard error, apart from the caller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "platform/codecs/telnet.h"
#include "tests/case_name.h"
#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/telnet_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 10000;  // far beyond what any of these takes
constexpr int kCallerFd = 7;        // where the door finds the caller's socket

const std::string IAC = "\xff", SB = "\xfa", SE = "\xf0", DO = "\xfd", NOP = "\xf1";

// The door's opening requests as the peer logs them: WILL ECHO, WILL SGA, DO SGA,
// WILL BINARY, DO BINARY.
const std::vector<std::string> kRequests = {"WILL 1", "WILL 3", "DO 3", "WILL 0", "DO 0"};

// The door on `port`, the socket `fd` at kCallerFd, the local screen on standard error.
ChildOptions OnConnection(const DoorNode& node, const std::string& port, int fd) {
  ChildOptions options = node.Options();
  options.environment["TARVOLIN_COM1"] = port;
  options.outputFile.clear();  // standard output is no place for the local screen
  if (fd >= 0) options.inherited[kCallerFd] = fd;
  options.errorFile = node.directory.Path() + "/local-screen";
  return options;
}

// True once the door `pid` has read everything that came on the socket (whose other copy the
// test holds as `serverFd`) and is back in its key wait.
bool KeysTaken(int serverFd, int pid) {
  long long deadline = NowMs() + kDeadlineMs;
  for (;;) {
    int unread = 0;
    if (ioctl(serverFd, FIONREAD, &unread) == 0 && unread == 0 &&
        WaitUntilInKeyWait(pid, kDeadlineMs)) {
      ioctl(serverFd, FIONREAD, &unread);
      if (unread == 0) return true;
    }
    if (NowMs() > deadline) return false;
    usleep(2000);
  }
}

struct PeerCase {
  const char* name;
  TelnetPeer::Habits habits;
  const char* ansiFlag;
  std::vector<std::string> doorCommands;  // all the door sends of Telnet, in order
  bool binary;                            // BINARY in force both ways at the end
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class DoorOnTelnet : public ::testing::TestWithParam<PeerCase> {};

// The menu arrives exactly as on a serial line once Telnet is undone; the door negotiates once
// (the close and reopen of the line between menu and key wait ask nothing again) and answers
// the client's own requests; commands and subnegotiations, split over several reads and with
// menu letters as their option bytes, never count as keys, nor does a typed FFh; q quits.
TEST_P(DoorOnTelnet, MenuExactKeysExactNegotiatedOnce) {
  const PeerCase& c = GetParam();
  DoorNode node;
  node.WriteDropFile({{14, c.ansiFlag}});
  LoopbackConnection connection;
  TelnetPeer caller(connection.TakeClientFd(), c.habits);
  std::unique_ptr<ChildProcess> door = node.StartDoor(
      OnConnection(node, "telnet:" + std::to_string(kCallerFd), connection.ServerFd()));
  bool ansi = std::string(c.ansiFlag) == "1";
  ASSERT_TRUE(caller.WaitFor(MenuBytes(ansi), kDeadlineMs)) << caller.Data();
  ASSERT_TRUE(KeysTaken(connection.ServerFd(), door->Pid()));

  // IAC DO 'd' (a request for an option the door does not know: refused with WONT 100), a
  // subnegotiation holding q, IAC IAC and d, an FFh key, an unknown key and a NOP.
  for (const std::string& piece : {IAC, DO + "d", IAC + SB + "q", "q" + IAC + IAC + "d" + IAC,
                                   SE, IAC + IAC, std::string("x"), IAC + NOP}) {
    caller.SendRaw(piece);
    ASSERT_TRUE(KeysTaken(connection.ServerFd(), door->Pid())) << "piece " << piece.size();
    ASSERT_TRUE(door->Running()) << "a byte of a command was taken for a key";
  }
  caller.Type("q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  connection.CloseServerFd();
  caller.ReadQuiet(50, 2000);
  EXPECT_EQ(caller.Data(), MenuBytes(ansi)) << "exactly the menu, nothing local";
  std::vector<std::string> commands = c.doorCommands;
  commands.push_back("WONT 100");
  EXPECT_EQ(caller.Commands(), commands);
  EXPECT_EQ(caller.ServerBinary(), c.binary);
  EXPECT_EQ(caller.ClientBinary(), c.binary);
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes());
}

std::vector<std::string> Then(std::vector<std::string> first,
                              const std::vector<std::string>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

const PeerCase kPeerCases[] = {
    {"AgreesToBinary", {true, false}, "1", kRequests, true},
    {"RefusesBinary", {false, false}, "0", kRequests, false},
    // TTYPE and NAWS offered are refused; its DO SGA crossing the door's WILL SGA is taken as
    // the answer by both sides.
    {"OpensWithItsOwnRequests", {true, true}, "1", Then(kRequests, {"DONT 24", "DONT 31"}),
     true},
};

INSTANTIATE_TEST_SUITE_P(Peers, DoorOnTelnet, ::testing::ValuesIn(kPeerCases), CaseName());

TEST(DoorOnTelnetStdio, MenuExactAndQuitsOnQ) {
  DoorNode node;
  LoopbackConnection connection;
  TelnetPeer caller(connection.TakeClientFd(), {false, false});
  ChildOptions options = OnConnection(node, "telnet:stdio", -1);
  options.outputFile.clear();
  options.lineFd = connection.ServerFd();
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  ASSERT_TRUE(caller.WaitFor(MenuBytes(false), kDeadlineMs)) << caller.Data();
  ASSERT_TRUE(KeysTaken(connection.ServerFd(), door->Pid()));
  caller.Type("\r" + IAC + "q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  connection.CloseServerFd();
  caller.ReadQuiet(50, 2000);
  EXPECT_EQ(caller.Data(), MenuBytes(false));
  EXPECT_EQ(caller.Commands(), kRequests);
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes());
}

// Far more than the receive queue holds, commands among it: read through to the q.
TEST(DoorOnTelnet, ABurstBeyondTheReceiveQueueIsReadThroughToTheKey) {
  DoorNode node;
  LoopbackConnection connection;
  TelnetPeer caller(connection.TakeClientFd(), {true, false});
  std::unique_ptr<ChildProcess> door = node.StartDoor(
      OnConnection(node, "telnet:" + std::to_string(kCallerFd), connection.ServerFd()));
  ASSERT_TRUE(caller.WaitFor(MenuBytes(false), kDeadlineMs)) << caller.Data();
  ASSERT_TRUE(KeysTaken(connection.ServerFd(), door->Pid()));
  std::string burst;
  for (int i = 0; i < 400; ++i) burst += "xxxxxxx" + IAC + IAC + IAC + NOP + IAC + DO + "d";
  caller.SendRaw(burst + "q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  connection.CloseServerFd();
  caller.ReadQuiet(50, 2000);
  EXPECT_EQ(caller.Data(), MenuBytes(false)) << "quit, no report";
  EXPECT_EQ(caller.Commands().size(), kRequests.size() + 400) << "each DO 100 refused once";
}

// The caller closes the connection, or it is reset, while the door waits for a key.
TEST(DoorOnTelnet, ClosedOrResetConnectionIsAHangUp) {
  for (bool reset : {false, true}) {
    DoorNode node;
    LoopbackConnection connection;
    int client = connection.TakeClientFd();
    if (reset) {
      struct linger abortive = {1, 0};
      setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    TelnetPeer caller(client, {true, false});
    std::unique_ptr<ChildProcess> door = node.StartDoor(
        OnConnection(node, "telnet:" + std::to_string(kCallerFd), connection.ServerFd()));
    ASSERT_TRUE(caller.WaitFor(MenuBytes(false), kDeadlineMs))
        << ::testing::PrintToString(caller.Data());
    ASSERT_TRUE(KeysTaken(connection.ServerFd(), door->Pid()));
    caller.HangUp();
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << (reset ? "reset" : "closed");
    EXPECT_NE(node.LocalOutput().find("Caller hung up."), std::string::npos)
        << node.LocalOutput();
  }
}

// Before DSZ runs, the door hands it the agreed Telnet state in TARVOLIN_TELNET_STATE, and the
// caller's socket, still open at its number.
TEST(DoorOnTelnet, DszGetsTheTelnetStateAndTheSocket) {
  DoorNode node;
  node.directory.Write("GAME/PLAYER3.RST", "result");
  std::string dsz = node.directory.Write(
      "bin/DSZ",
      "#!/bin/sh\n"
      "here=$(dirname \"$0\")/..\n"
      "printf '%s' \"$TARVOLIN_TELNET_STATE\" > \"$here/dsz-telnet\"\n"
      "if [ -S /proc/$$/fd/" + std::to_string(kCallerFd) + " ]; then echo socket > "
      "\"$here/dsz-socket\"; fi\n");
  std::filesystem::permissions(dsz, std::filesystem::perms::owner_all);
  LoopbackConnection connection;
  TelnetPeer caller(connection.TakeClientFd(), {true, false});
  ChildOptions options =
      OnConnection(node, "telnet:" + std::to_string(kCallerFd), connection.ServerFd());
  options.environment["TARVOLIN_DRIVE_C"] = node.directory.Path();
  std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  options.environment["PATH"] = node.directory.Path() + "/bin:" + path;
  options.unset.push_back("COMSPEC");
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  ASSERT_TRUE(caller.WaitFor(MenuBytes(false), kDeadlineMs));
  ASSERT_TRUE(KeysTaken(connection.ServerFd(), door->Pid()));
  caller.Type("d");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  ASSERT_TRUE(node.directory.Exists("dsz-telnet")) << node.LocalOutput();
  std::optional<TelnetLayer> state = TelnetLayer::Restore(node.directory.Read("dsz-telnet"));
  ASSERT_TRUE(state) << node.directory.Read("dsz-telnet");
  const TelnetOptions& agreed = state->options();
  EXPECT_TRUE(agreed.weEcho && agreed.weSuppressGoAhead && agreed.theySuppressGoAhead &&
              agreed.weBinary && agreed.theyBinary);
  EXPECT_TRUE(node.directory.Exists("dsz-socket"));
  EXPECT_EQ(caller.Commands(), kRequests) << "nothing negotiated again after DSZ";
}

// fd:N: a clean connection, every byte as it is both ways; the descriptor left as found.
TEST(DoorOnDescriptor, SocketPairCarriesTheMenuAndKeysUnchanged) {
  for (bool nonBlocking : {false, true}) {
    DoorNode node;
    node.WriteDropFile({{14, "1"}});
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    int flags = fcntl(ends[1], F_GETFL);
    if (nonBlocking) fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
    flags = fcntl(ends[1], F_GETFL);
    std::unique_ptr<ChildProcess> door =
        node.StartDoor(OnConnection(node, "fd:" + std::to_string(kCallerFd), ends[1]));
    std::string received;
    long long deadline = NowMs() + kDeadlineMs;
    char buffer[4096];
    while (received.size() < MenuBytes(true).size() && NowMs() < deadline) {
      ssize_t n = recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
      if (n <= 0) usleep(2000);
    }
    EXPECT_EQ(received, MenuBytes(true));
    ASSERT_TRUE(KeysTaken(ends[1], door->Pid()));
    // An FFh then IAC DO 'q' as plain bytes: on a clean line the q is a key.
    ASSERT_EQ(send(ends[0], "\xff\xfdq", 3, 0), 3);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    EXPECT_EQ(fcntl(ends[1], F_GETFL), flags) << "file status flags changed";
    EXPECT_EQ(recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT), -1) << "nothing after the menu";
    close(ends[0]);
    close(ends[1]);
  }
}

// What cannot be a caller's connection is a device that cannot be claimed, at once.
TEST(DoorOnDescriptor, BadValuesAndDescriptorsAreDeviceUnavailable) {
  TemporaryDirectory files;
  int regular = open(files.Write("plain", "x").c_str(), O_RDONLY | O_CLOEXEC);
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  // A datagram socket and a listening one carry no caller's stream.
  int datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(datagram, 0);
  sockaddr_in listeningAt;
  int listening = ListenOnLoopback(&listeningAt);  // on 127.0.0.1 only, never on every interface
  struct Row {
    const char* value;
    int fd;  // put at kCallerFd; -1: nothing there
  };
  for (Row row : {Row{"fd:", -1}, Row{"fd:x", -1}, Row{"fd:-1", -1}, Row{"telnet:-1", -1},
                  Row{"telnet:", -1}, Row{"fd:7x", -1}, Row{"fd:+7", -1}, Row{"telnet:stdin", -1},
                  Row{"fd:99999999999", -1}, Row{"fd:7", -1}, Row{"telnet:7", -1},
                  Row{"fd:7", regular}, Row{"telnet:7", pipeEnds[0]}, Row{"telnet:7", datagram},
                  Row{"telnet:7", listening}, Row{"fd:7", listening}}) {
    DoorNode node;
    std::unique_ptr<ChildProcess> door = node.StartDoor(OnConnection(node, row.value, row.fd));
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << row.value;
    EXPECT_NE(node.LocalOutput().find("\r\nDevice unavailable in line No line number"),
              std::string::npos)
        << row.value << ": " << node.LocalOutput();
  }
  close(regular);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  close(datagram);
  close(listening);
}

}  // namespace
}  // namespace tarvolin::testing
