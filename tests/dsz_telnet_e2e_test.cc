// Transfers through the built adapter on a caller's Telnet connection: the adapter is run as
// the door runs it, with the BBS's accepted socket inherited (TARVOLIN_COM1=telnet:N) and the
// state the door negotiated in TARVOLIN_TELNET_STATE; the caller is lrzsz behind a Telnet
// client of the test's own (telnet_client_relay.h) on a real TCP connection on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/setup_session.h"
#include "tests/telnet_client_relay.h"
#include "tests/telnet_door_side.h"
#include "tests/telnet_program_caller.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes

// Every byte value, runs of FFh (a lone one, two, a long run), the CR pairs Telnet treats
// apart (CR NUL, CR LF, a CR at the very end follows below), runs of CR, LF, NUL and FFh
// mixed, then every byte value again.
std::string AwkwardBytes() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  bytes += "\xFF" "a" "\xFF\xFF" "b" + std::string(3000, '\xFF');
  bytes += std::string("\r\0\r\n\n\r\r\xFF\r", 9);
  bytes += std::string(500, '\r') + std::string(500, '\n') + std::string(500, '\0');
  for (int round = 0; round < 200; ++round) {
    bytes += std::string("\r\n\r\r\n\n\0\r\0\0\xFF\r\xFF\n", 14);
  }
  for (size_t round = 0; round < 40; ++round) {
    for (int value = 255; value >= 0; --value) bytes += static_cast<char>(value);
    bytes += std::string(round, '\xFF') + "\r";
  }
  return bytes;
}

enum class Direction { kDownload, kUpload };

// The adapter, started as the door starts it for D or U, on the server's end of `connection`.
std::unique_ptr<ChildProcess> StartAdapter(const DoorNode& node, const LoopbackConnection& connection,
                                           const std::string& telnetState, Direction direction,
                                           const std::string& idleSeconds = "60") {
  ChildOptions options = TransferOptionsOn(node, connection.ServerFd());
  options.directory = node.directory.Path();
  options.environment["TARVOLIN_TELNET_STATE"] = telnetState;
  options.environment["TARVOLIN_DSZ_IDLE_SECONDS"] = idleSeconds;
  std::vector<std::string> words = {BuiltProgram("dsz"), "port", "1", "speed", "2400", "ha", "on"};
  if (direction == Direction::kDownload) {
    words.insert(words.end(), {"est", "0", "9600", "sz", "C:\\GAME\\PLAYER3.RST"});
  } else {
    words.insert(words.end(), {"rz", "C:\\GAME\\PLAYER3.TRN"});
  }
  return std::make_unique<ChildProcess>(words, options);
}

// lrzsz's `arguments` in `directory` on `lineFd`, the caller's Telnet program's side for it.
std::unique_ptr<ChildProcess> StartCallersProgram(int lineFd,
                                                  const std::vector<std::string>& arguments,
                                                  const std::string& directory) {
  std::vector<std::string> argv = arguments;
  argv[0] = LrzszProgram(arguments[0]);
  ChildOptions options;
  options.directory = directory;
  options.lineFd = lineFd;
  options.errorFile = "/dev/null";
  return std::make_unique<ChildProcess>(argv, options);
}

TEST(DszTelnet, EveryByteValueCrossesBothWays) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  const std::string bytes = AwkwardBytes();
  struct Case {
    const char* name;
    Direction direction;
    bool clientTakesBinary;
  } cases[] = {
      {"DownloadInBinary", Direction::kDownload, true},
      {"UploadInBinary", Direction::kUpload, true},
      {"DownloadToAClientRefusingBinary", Direction::kDownload, false},
      {"UploadFromAClientRefusingBinary", Direction::kUpload, false},
  };
  for (const Case& c : cases) {
    DoorNode node;
    TemporaryDirectory caller;
    LoopbackConnection connection;
    TelnetClientRelay client(connection.ClientFd(), c.clientTakesBinary);
    std::string state = NegotiateAsTheDoor(connection.ServerFd(), c.clientTakesBinary);
    ASSERT_NE(state, "") << c.name << ": the client negotiates as the door expects";

    std::unique_ptr<ChildProcess> callers;
    if (c.direction == Direction::kDownload) {
      node.directory.Write("GAME/PLAYER3.RST", bytes);
      callers = StartCallersProgram(client.ProgramFd(), {"rz", "--binary"}, caller.Path());
    } else {
      node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
      caller.Write("MOVES", bytes);
      callers =
          StartCallersProgram(client.ProgramFd(), {"sz", "--binary", "MOVES"}, caller.Path());
    }
    std::unique_ptr<ChildProcess> dsz = StartAdapter(node, connection, state, c.direction);
    EXPECT_EQ(callers->Wait(kDeadlineMs), 0) << c.name;
    EXPECT_EQ(dsz->Wait(kDeadlineMs), 0) << c.name << ": " << node.directory.Read("messages");

    if (c.direction == Direction::kDownload) {
      EXPECT_TRUE(caller.Read("PLAYER3.RST") == bytes) << c.name << ": the file arrived changed";
    } else {
      EXPECT_TRUE(node.directory.Read("GAME/PLAYER3.TRN") == bytes)
          << c.name << ": the file arrived changed";
      EXPECT_EQ(NamesIn(node.directory.Path() + "/GAME"), std::vector<std::string>{"PLAYER3.TRN"})
          << c.name;
    }
    bool download = c.direction == Direction::kDownload;
    EXPECT_TRUE(AdapterReportsDone(node.directory.Read("messages"), download ? "sent" : "received",
                                   download ? "PLAYER3.RST" : "PLAYER3.TRN", bytes.size()))
        << c.name << ": " << node.directory.Read("messages");
  }
}

// The whole way: the door on telnet:N negotiates with the caller, shows the menu, hands the
// connection and its state to the real adapter for D or U, and takes it back. The menu goes
// out before the answers come: a client that refuses BINARY still gets NVT for the transfer.
TEST(DszTelnet, TheDoorsTransfersCrossItsTelnetConnection) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  const std::string bytes = AwkwardBytes();
  struct Case {
    const char* name;
    Direction direction;
    bool clientTakesBinary;
  } cases[] = {
      {"Download", Direction::kDownload, true},
      {"Upload", Direction::kUpload, true},
      {"DownloadToAClientRefusingBinary", Direction::kDownload, false},
      {"UploadFromAClientRefusingBinary", Direction::kUpload, false},
  };
  for (const auto& [name, direction, clientTakesBinary] : cases) {
    DoorNode node;
    TemporaryDirectory caller;
    LoopbackConnection connection;
    TelnetClientRelay client(connection.ClientFd(), clientTakesBinary);
    ChildOptions options = TransferOptionsOn(node, connection.ServerFd());
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    const std::string menuEnd = "Q) Quit back to BBS\r\n\r";
    ASSERT_NE(ReadUntil(client.ProgramFd(), menuEnd, kDeadlineMs).find(menuEnd),
              std::string::npos)
        << name;
    ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs)) << name;

    std::unique_ptr<ChildProcess> callers;
    if (direction == Direction::kDownload) {
      node.directory.Write("GAME/PLAYER3.RST", bytes);
      ASSERT_EQ(write(client.ProgramFd(), "d", 1), 1);
      callers = StartCallersProgram(client.ProgramFd(), {"rz", "--binary"}, caller.Path());
    } else {
      node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
      caller.Write("MOVES", bytes);
      ASSERT_EQ(write(client.ProgramFd(), "u", 1), 1);
      callers =
          StartCallersProgram(client.ProgramFd(), {"sz", "--binary", "MOVES"}, caller.Path());
    }
    EXPECT_EQ(callers->Wait(kDeadlineMs), 0) << name;
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << name;
    std::string arrived = direction == Direction::kDownload
                              ? caller.Read("PLAYER3.RST")
                              : node.directory.Read("GAME/PLAYER3.TRN");
    EXPECT_TRUE(arrived == bytes) << name << ": the file arrived changed";
    bool download = direction == Direction::kDownload;
    EXPECT_TRUE(AdapterReportsDone(node.directory.Read("messages"), download ? "sent" : "received",
                                   download ? "PLAYER3.RST" : "PLAYER3.TRN", bytes.size()))
        << name << ": " << node.directory.Read("messages");
  }
}

// The BBS has agreed ECHO, SGA and BINARY with the caller's real Telnet client before the door
// starts; the client then answers none of the door's requests, since they are in force: the
// door takes them so, and the menu and both transfers cross the connection unchanged.
TEST(DszTelnet, TransfersWithAClientTheBbsHasNegotiatedWith) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  if (!TelnetProgramCaller::Available()) GTEST_SKIP() << "telnet or socat is not installed";
  const std::string bytes = AwkwardBytes();
  for (Direction direction : {Direction::kDownload, Direction::kUpload}) {
    const char* name = direction == Direction::kDownload ? "Download" : "Upload";
    DoorNode node;
    TemporaryDirectory caller;
    TelnetProgramCaller client;
    ChildOptions options = TransferOptionsOn(node, client.ServerFd());
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    const std::string menuEnd = "Q) Quit back to BBS\r\n\r";
    std::string menu = ReadUntil(client.TerminalFd(), menuEnd, kDeadlineMs);
    ASSERT_NE(menu.find(menuEnd), std::string::npos) << name;
    EXPECT_EQ(menu.find('\0'), std::string::npos) << name << ": the menu came as NVT";
    ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs)) << name;

    std::unique_ptr<ChildProcess> callers;
    if (direction == Direction::kDownload) {
      node.directory.Write("GAME/PLAYER3.RST", bytes);
      ASSERT_EQ(write(client.TerminalFd(), "d", 1), 1);
      callers = StartCallersProgram(client.TerminalFd(), {"rz", "--binary"}, caller.Path());
    } else {
      node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
      caller.Write("MOVES", bytes);
      ASSERT_EQ(write(client.TerminalFd(), "u", 1), 1);
      callers = StartCallersProgram(client.TerminalFd(), {"sz", "--binary", "MOVES"},
                                    caller.Path());
    }
    EXPECT_EQ(callers->Wait(kDeadlineMs), 0) << name;
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << name;
    std::string arrived = direction == Direction::kDownload
                              ? caller.Read("PLAYER3.RST")
                              : node.directory.Read("GAME/PLAYER3.TRN");
    EXPECT_TRUE(arrived == bytes) << name << ": the file arrived changed";
  }
}

// An fd: port is 8-bit clean without Telnet: the caller's rz on the other end of the inherited
// socket receives every byte value as it is.
TEST(DszTelnet, AnFdPortCarriesEveryByteValueAsItIs) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  const std::string bytes = AwkwardBytes();
  DoorNode node;
  node.directory.Write("GAME/PLAYER3.RST", bytes);
  TemporaryDirectory caller;
  LoopbackConnection connection;
  ChildOptions options = TransferOptionsOn(node, connection.ServerFd(), "fd");
  ChildProcess dsz({BuiltProgram("dsz"), "port", "1", "speed", "2400", "ha", "on", "est", "0",
                    "9600", "sz", "C:\\GAME\\PLAYER3.RST"},
                   options);
  ChildOptions callers;
  callers.directory = caller.Path();
  callers.lineFd = connection.ClientFd();
  callers.errorFile = "/dev/null";
  ChildProcess rz({LrzszProgram("rz"), "--binary"}, callers);
  EXPECT_EQ(rz.Wait(kDeadlineMs), 0);
  EXPECT_EQ(dsz.Wait(kDeadlineMs), 0) << node.directory.Read("messages");
  EXPECT_TRUE(caller.Read("PLAYER3.RST") == bytes) << "the file arrived changed";
}

// The caller's connection closes halfway (the caller's program or network is gone): the
// adapter ends sz or rz at once, long before its idle limit, and keeps nothing partial. The
// client passes a quarter of the file each way and then stalls, so that the transfer, which
// takes a fraction of a second on the loopback, is still under way however late the test
// closes the connection.
TEST(DszTelnet, AConnectionClosedMidTransferEndsItAtOnce) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  std::string bytes(4 * 1024 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  for (Direction direction : {Direction::kDownload, Direction::kUpload}) {
    const char* name = direction == Direction::kDownload ? "Download" : "Upload";
    DoorNode node;
    TemporaryDirectory caller;
    LoopbackConnection connection;
    auto client =
        std::make_unique<TelnetClientRelay>(connection.ClientFd(), true, bytes.size() / 4);
    std::string state = NegotiateAsTheDoor(connection.ServerFd(), true);
    ASSERT_NE(state, "") << name;
    std::unique_ptr<ChildProcess> callers;
    std::string partial;  // where the partial file grows
    if (direction == Direction::kDownload) {
      node.directory.Write("GAME/PLAYER3.RST", bytes);
      callers = StartCallersProgram(client->ProgramFd(), {"rz", "--binary"}, caller.Path());
      partial = caller.Path();
    } else {
      node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
      caller.Write("MOVES", bytes);
      callers =
          StartCallersProgram(client->ProgramFd(), {"sz", "--binary", "MOVES"}, caller.Path());
      partial = node.directory.Path() + "/GAME";
    }
    std::unique_ptr<ChildProcess> dsz = StartAdapter(node, connection, state, direction, "3600");

    bool begun = false;
    for (long long deadline = NowMs() + kDeadlineMs; !begun && NowMs() < deadline;) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(partial)) {
        if (entry.is_regular_file() && entry.path().parent_path() != partial + "/GAME" &&
            entry.path().filename() != "PLAYER3.TRN" && entry.file_size() > 0) {
          begun = true;
        }
      }
      usleep(5000);
    }
    ASSERT_TRUE(begun) << name << ": the transfer had begun";
    client.reset();
    connection.CloseClientFd();

    EXPECT_EQ(dsz->Wait(kDeadlineMs), 6) << name;
    EXPECT_NE(node.directory.Read("messages").find(
                  "dsz: the caller's connection closed: the transfer was stopped\n"),
              std::string::npos)
        << name << ": " << node.directory.Read("messages");
    if (direction == Direction::kUpload) {
      EXPECT_EQ(NamesIn(node.directory.Path() + "/GAME"), std::vector<std::string>{"PLAYER3.TRN"})
          << name << ": the partial upload is removed";
      EXPECT_EQ(node.directory.Read("GAME/PLAYER3.TRN"), "the caller's old turn") << name;
    }
  }
}

}  // namespace
}  // namespace tarvolin::testing
