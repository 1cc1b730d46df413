// Binding a server for bursts: a whole burst of connections waits in the backlog for the
// server to accept it (the library's own backlog of 5 dropped the rest, which then hung),
// and the accepted sockets send without Nagle's delay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "http_test_util.h"
#include "platform/http/server_socket.h"

using namespace Terrace;

namespace {

// Client sockets, closed with the test.
struct Sockets {
  std::vector<int> fds;
  ~Sockets() {
    for (int fd : fds) close(fd);
  }
};

TEST(ServerSocket, ABurstOfConnectionsAllWaitInTheBacklogAndAcceptedOnesSendAtOnce) {
  httplib::Server server;
  const BoundServerSocket bound = BindServerSocket(server, "127.0.0.1", 0);
  ASSERT_TRUE(bound.Ok());
  Sockets listening{{bound.fd}};  // never served: the test accepts by hand

  // Nobody accepts while the burst arrives, so every connection must fit the backlog.
  constexpr size_t kClients = 200;
  Sockets clients;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(bound.port));
  for (size_t i = 0; i < kClients; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    clients.fds.push_back(fd);
    const int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << "connect " << i << ": errno " << errno;
  }

  // Each connect completes once the server side has queued it; a dropped one would
  // stay pending until the limit.
  std::vector<pollfd> waiting;
  for (int fd : clients.fds) waiting.push_back({fd, POLLOUT, 0});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  size_t connected = 0;
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_GE(poll(waiting.data(), waiting.size(), 100), 0);
    connected = 0;
    for (auto& p : waiting) {
      if (p.revents & POLLOUT) p.events = 0;  // done; poll no longer reports it
      if (p.events == 0) ++connected;
      p.revents = 0;
    }
    if (connected == kClients) break;
  }
  EXPECT_EQ(connected, kClients);
  for (int fd : clients.fds) {
    int error = -1;
    socklen_t len = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    EXPECT_EQ(error, 0);
  }

  // Every one of them is there to accept, and none holds small writes back.
  Sockets accepted;
  fcntl(bound.fd, F_SETFL, fcntl(bound.fd, F_GETFL) | O_NONBLOCK);
  for (;;) {
    const int fd = accept4(bound.fd, nullptr, nullptr, SOCK_NONBLOCK);
    if (fd < 0) break;
    accepted.fds.push_back(fd);
  }
  EXPECT_EQ(accepted.fds.size(), kClients);
  for (int fd : accepted.fds) {
    int noDelay = 0;
    socklen_t len = sizeof noDelay;
    ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
    EXPECT_NE(noDelay, 0);
  }
}

TEST(ServerSocket, AGivenPortIsTakenAsGivenAndAnUnknownHostIsRefused) {
  httplib::Server server;
  const int port = Testing::UnusedPort();
  const BoundServerSocket bound = BindServerSocket(server, "127.0.0.1", port);
  ASSERT_TRUE(bound.Ok());
  Sockets owned{{bound.fd}};
  EXPECT_EQ(bound.port, port);
  httplib::Server bad;
  EXPECT_FALSE(BindServerSocket(bad, "no-such-host.invalid", 0).Ok());
}

}  // namespace
