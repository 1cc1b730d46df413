#include "platform/http/server_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>

namespace Terrace {

namespace {

void SetSocketOptions(int fd) {
  httplib::default_socket_options(fd);
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
}

}  // namespace

BoundServerSocket BindServerSocket(httplib::Server& server, const std::string& host, int port) {
  // The library creates one socket per address it tries and binds the first that works;
  // the last one handed to the options is the bound one.
  auto listening = std::make_shared<int>(-1);
  server.set_socket_options([listening](socket_t fd) {
    SetSocketOptions(fd);
    *listening = fd;
  });
  BoundServerSocket bound;
  if (port == 0) {
    bound.port = server.bind_to_any_port(host);
  } else if (server.bind_to_port(host, port)) {
    bound.port = port;
  }
  server.set_socket_options(SetSocketOptions);
  if (bound.port <= 0 || *listening < 0) return {};
  // listen() again on a listening socket only changes its backlog.
  if (::listen(*listening, SOMAXCONN) != 0) return {};
  bound.fd = *listening;
  return bound;
}

}  // namespace Terrace
