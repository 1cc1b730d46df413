// terrace-service in one object: the club's content host (static files of the content
// folder) and its game service (feature routes over SQLite, signed requests), on
// cpp-httplib. Feature routes are added before Start(); the content files answer every
// GET that no route takes. Tests run it in-process on a free loopback port.
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "apps/service/service_database.h"
#include "engine/core/result.h"

namespace Terrace::Service {

struct ServiceSecrets {
  std::string penalty;
  std::string votingRead;
  std::string vote;
  std::string seasonVote;
};

struct ServiceConfig {
  std::string contentRoot;
  std::string databasePath = ":memory:";
  std::string host = "127.0.0.1";  // loopback unless told otherwise
  int port = 0;                     // 0: a free port
  ServiceSecrets secrets;
  bool logRequests = true;
};

class GameService {
 public:
  explicit GameService(ServiceConfig config);
  ~GameService();
  GameService(const GameService&) = delete;
  GameService& operator=(const GameService&) = delete;

  // Opens the database, binds, and serves on a background thread; returns once listening.
  Status Start();
  void Stop();

  int Port() const { return port_; }
  std::string Url() const { return "http://" + config_.host + ":" + std::to_string(port_); }
  const ServiceConfig& Config() const { return config_; }
  httplib::Server& Server() { return server_; }
  // Valid after Start().
  ServiceDatabase& Database() { return *database_; }

  // Refuses the request with 403 unless its ts and sign match the fields (in the
  // endpoint's order) and the secret. Returns whether the request may go on.
  static bool RequireSignature(const httplib::Request& request, httplib::Response& response, std::string_view fields,
                               const std::string& secret);

 private:
  void ServeContent(const httplib::Request& request, httplib::Response& response);

  ServiceConfig config_;
  httplib::Server server_;
  std::unique_ptr<ServiceDatabase> database_;
  std::thread thread_;
  std::atomic<int> port_{0};
};

}  // namespace Terrace::Service
