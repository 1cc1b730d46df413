// Test fixture: the host stand-in's club app served on a real Unix socket in a fresh
// temp folder, stepped on its own thread, so the test thread can talk to it through a
// SocketHostBridge exactly as the player does.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/host/club_host_app.h"
#include "apps/host/host_server.h"
#include "tests/support/temp_dir.h"

namespace Terrace::Testing {

class ServedHost {
 public:
  // `define` may add test classes to the app before it is served.
  template <class Define>
  ServedHost(Host::HostAppSettings settings, Define define)
      : app_(std::move(settings), [this](std::string_view line) {
          std::lock_guard lock(mutex_);
          lines_.emplace_back(line);
        }) {
    define(app_.Classes());
    auto server = Host::HostServer::Listen(SocketPath(), app_);
    if (!server) throw std::runtime_error(server.ErrorText());
    server_ = std::move(server).Value();
    thread_ = std::thread([this] { Run(); });
  }
  explicit ServedHost(Host::HostAppSettings settings = Host::DefaultHostAppSettings())
      : ServedHost(std::move(settings), [](HostClassTable&) {}) {}
  ~ServedHost() {
    stop_ = true;
    thread_.join();
  }

  std::string SocketPath() const { return (folder_ / "host.sock").string(); }

  // Sent by the server thread on its next step.
  void SendNotice(std::string name) {
    std::lock_guard lock(mutex_);
    notices_.push_back(std::move(name));
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<Host::HandOff> HandOffs() const {
    std::lock_guard lock(mutex_);
    return handOffs_;
  }

 private:
  void Run() {
    while (!stop_) {
      server_->Step(5);
      std::lock_guard lock(mutex_);
      for (auto& h : app_.TakeHandOffs()) handOffs_.push_back(h);
      if (server_->Connected()) {
        for (const std::string& n : notices_) (void)server_->SendNotice(n);
        notices_.clear();
      }
    }
  }

  TempDir folder_{"terrace-host-bridge"};
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::string> notices_;
  std::vector<Host::HandOff> handOffs_;
  Host::ClubHostApp app_;
  std::unique_ptr<Host::HostServer> server_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace Terrace::Testing
