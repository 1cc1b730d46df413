// Binding a cpp-httplib server so that it takes bursts of connections: the listening
// socket gets the system's full backlog (Debian's compiled library listens with 5, and a
// scene opens dozens of connections at once) and TCP_NODELAY, which the accepted sockets
// inherit, so a small answer is not held back waiting for an ACK. Not a server of its
// own: the service and the tests' loopback server own theirs and call this to bind.
#pragma once

#include <httplib.h>

#include <string>

namespace Terrace {

struct BoundServerSocket {
  int port = -1;  // the port bound, or -1 when binding failed
  int fd = -1;    // the listening socket, owned by the server (it closes it)
  bool Ok() const { return port > 0; }
};

// Binds host:port (port 0: a free one the system picks) with the library's own socket
// options (address reuse) plus TCP_NODELAY, then raises the backlog to SOMAXCONN. Call
// before listen_after_bind(). Replaces the server's socket options.
BoundServerSocket BindServerSocket(httplib::Server& server, const std::string& host, int port);

}  // namespace Terrace
