/*
 * Turns lines read from the connected player into calls on the app, and the app's results into
 * response lines. Step does the waiting: it polls the listener and the client, accepts a
 * connection or reads what has come, and passes each complete line to Serve. Serve decodes the
 * line, asks the app and writes the answer under the request's own id. SendNotice writes to the
 * same client_ channel.
 */
#include "apps/host/host_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace Terrace::Host {

Result<std::unique_ptr<HostServer>> HostServer::Listen(const std::string& socketPath, ClubHostApp& app) {
  auto listener = ListenUnixSocket(socketPath);
  if (!listener) return Error{listener.ErrorText()};
  // The constructor is private, which std::make_unique cannot reach, so the object is made with
  // new.
  return std::unique_ptr<HostServer>(new HostServer(socketPath, std::move(listener).Value(), app));
}

HostServer::HostServer(std::string path, UniqueFd listener, ClubHostApp& app)
    : path_(std::move(path)), listener_(std::move(listener)), app_(app) {}

HostServer::~HostServer() {
  client_.Close();
  // Closing the listener leaves its file name on disk, so the unlink still has to follow.
  listener_ = UniqueFd();
  ::unlink(path_.c_str());
}

void HostServer::Step(int timeoutMs) {
  pollfd fds[2] = {{listener_.Get(), POLLIN, 0}, {client_.Fd(), POLLIN, 0}};
  // Without a client the second entry is not polled and its revents stays 0.
  const nfds_t count = client_.Open() ? 2 : 1;
  int ready = ::poll(fds, count, timeoutMs);
  // Zero means the wait timed out and a negative value that it failed, for example when a signal
  // broke it off; either way the caller gets control back.
  if (ready <= 0) return;
  if (fds[0].revents & POLLIN) {
    int fd = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      client_ = HostLineChannel(UniqueFd(fd));
      ++connections_;
      // fds[1] still describes the replaced client, so its result must not be applied to the new
      // channel.
      return;  // the new player's first requests are read on the next step
    }
  }
  if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
    Status read = client_.ReadAvailable(0);
    while (auto line = client_.NextLine()) Serve(*line);
    (void)read;  // a closed connection just ends; the session watches the process
  }
}

void HostServer::Serve(const std::string& line) {
  if (line.empty()) return;
  auto message = DecodeHostMessage(line);
  if (!message || message.Value().kind != HostMessageKind::Request) {
    // Without a request id there is nobody to answer; the player's call times out.
    app_.Print("host: ignored a message from the player: " + (message ? std::string("not a request") : message.ErrorText()));
    return;
  }
  const HostMessage& m = message.Value();
  Result<HostValue> result = app_.Handle(m.request);
  (void)client_.WriteLine(EncodeHostResponse(m.id, result));
}

Status HostServer::SendNotice(std::string_view name) {
  if (!client_.Open()) return Error{"no player connected"};
  return client_.WriteLine(EncodeHostNotice(name));
}

}  // namespace Terrace::Host
