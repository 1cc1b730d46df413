// The fans of a match day as one load generator for bench/match_day.sh: each fan casts
// one signed vote on the open match (fresh ts and signature, as the voting screen sends
// it), a few readers fetch the match list and the leaderboards the whole time. Blocking
// sockets, one thread per connection, keep-alive. Prints one line of figures, and writes
// the e-mail of every vote answered 200 to a file (the kill run checks them afterwards).
//
//   terrace-match-day-client --host 127.0.0.1 --port P[,P2...] --secret S --target J09
//       --candidates 1,7,9 [--fans 20000] [--seconds 60] [--connections 64] [--readers 4]
//       [--first 0] [--acked FILE] [--goals 1]
//
// --seconds spreads the fans evenly over that time (0: as fast as the service answers).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/digests.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string host = "127.0.0.1", secret, target, acked;
  bool goals = false;  // --goals: each fan sends one signed penalty goal instead of a vote
  std::vector<int> ports;  // connections go to each in turn
  int connections = 64, readers = 4;
  long fans = 20000, first = 0;
  double seconds = 60;
  std::vector<std::string> candidates;
};

// One kept-alive HTTP/1.1 connection.
class Connection {
 public:
  Connection(const std::string& host, int port) : host_(host), port_(port) {}
  ~Connection() { Close(); }

  // The answer's status, or -1 when the connection failed (it is opened again next time).
  int Send(const std::string& request) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd_ < 0 && !Open()) return -1;
      const bool fresh = attempt == 1 || requests_ == 0;
      if (!WriteAll(request)) {
        Close();
        if (fresh) return -1;
        continue;  // a kept-alive connection the server had closed: once more on a new one
      }
      const int status = ReadAnswer();
      if (status < 0) {
        Close();
        // Nothing came back at all on an old connection: it was closed before the request
        // arrived, so the request was not taken. Anything else counts as failed.
        if (fresh || !nothingRead_) return -1;
        continue;
      }
      ++requests_;
      return status;
    }
    return -1;
  }

 private:
  bool Open() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    inet_pton(AF_INET, host_.c_str(), &address.sin_addr);
    timeval timeout{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      Close();
      return false;
    }
    requests_ = 0;
    buffer_.clear();
    return true;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool WriteAll(const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  bool Fill() {
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    nothingRead_ = false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
  int ReadAnswer() {
    nothingRead_ = buffer_.empty();
    size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!Fill()) return -1;
    const std::string head = buffer_.substr(0, end);
    int status = -1;
    if (head.size() > 12) status = std::atoi(head.c_str() + 9);
    size_t length = 0;
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (const size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos)
      length = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    const bool closes = lower.find("\r\nconnection: close") != std::string::npos;
    while (buffer_.size() < end + 4 + length)
      if (!Fill()) return -1;
    buffer_.erase(0, end + 4 + length);
    if (closes) Close();
    return status;
  }

  std::string host_;
  int port_;
  int fd_ = -1;
  long requests_ = 0;
  bool nothingRead_ = true;
  std::string buffer_;
};

struct Tally {
  std::mutex mutex;
  std::map<int, long> statuses;
  std::vector<double> latenciesMs;
  std::vector<std::string> acked;
};

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

std::string Statuses(const std::map<int, long>& s) {
  std::string out;
  for (auto [status, n] : s) {
    if (!out.empty()) out += ',';
    out += std::to_string(status) + "x" + std::to_string(n);
  }
  return out.empty() ? "-" : out;
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--host") o.host = v;
    else if (k == "--port") {
      for (size_t at = 0; at <= v.size();) {
        const size_t comma = std::min(v.find(',', at), v.size());
        if (comma > at) o.ports.push_back(std::atoi(v.substr(at, comma - at).c_str()));
        at = comma + 1;
      }
    }
    else if (k == "--secret") o.secret = v;
    else if (k == "--target") o.target = v;
    else if (k == "--acked") o.acked = v;
    else if (k == "--goals") o.goals = v == "1";
    else if (k == "--fans") o.fans = std::atol(v.c_str());
    else if (k == "--first") o.first = std::atol(v.c_str());
    else if (k == "--seconds") o.seconds = std::atof(v.c_str());
    else if (k == "--connections") o.connections = std::max(1, std::atoi(v.c_str()));
    else if (k == "--readers") o.readers = std::max(0, std::atoi(v.c_str()));
    else if (k == "--candidates") {
      for (size_t at = 0; at <= v.size();) {
        const size_t comma = std::min(v.find(',', at), v.size());
        if (comma > at) o.candidates.push_back(v.substr(at, comma - at));
        at = comma + 1;
      }
    } else return false;
  }
  return !o.ports.empty() && o.ports.front() > 0 && !o.secret.empty() && !o.target.empty() && !o.candidates.empty();
}

}  // namespace

// The CPU time this client used (its threads, user and system): the benchmark tells its
// share of the machine from the service's.
static double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: terrace-match-day-client --port P --secret S --target T --candidates a,b [...]\n");
    return 2;
  }
  Tally votes, reads;
  std::atomic<long> next{0};
  std::atomic<bool> voting{true};
  const auto start = Clock::now();
  const double interval = o.seconds > 0 ? o.seconds / static_cast<double>(o.fans) : 0;  // between fans

  std::vector<std::thread> threads;
  for (int c = 0; c < o.connections; ++c) {
    threads.emplace_back([&, c] {
      Connection connection(o.host, o.ports[static_cast<size_t>(c) % o.ports.size()]);
      std::map<int, long> statuses;
      std::vector<double> latencies;
      std::vector<std::string> acked;
      for (long i; (i = next++) < o.fans;) {
        if (interval > 0) std::this_thread::sleep_until(start + std::chrono::duration<double>(interval * i));
        const long fan = o.first + i;
        // Addresses and sessions in no particular order, as real ones are (a sequence would
        // make every write land on the last page of each index).
        const std::string spread = std::to_string((static_cast<unsigned long>(fan) * 2654435761UL) % 1000003UL);
        const std::string name = "Fan " + std::to_string(fan),
                          email = spread + ".fan" + std::to_string(fan) + "@match.example",
                          session = spread + "-md-" + std::to_string(fan);
        const std::string& choice = o.candidates[static_cast<size_t>(fan) % o.candidates.size()];
        const std::string ts = std::to_string(std::time(nullptr));
        std::string sign, body, path;
        if (o.goals) {
          // A goal of the fan's game, in the penalty contest.
          const std::string contest = "marisma_penaltis_2024";
          sign = Terrace::Sha512Hex(name + email + session + "1" + contest + o.secret + ts);
          body = R"({"user": {"userName":")" + name + R"(","userEmail":")" + email + R"(","sessionId":")" + session +
                 R"(","score":{"score":"1","targetName":")" + contest + R"("}}})";
          path = "/penalty/score";
        } else {
          sign = Terrace::Sha512Hex(name + email + session + choice + o.target + o.secret + ts);
          body = R"({"user": {"userName":")" + name + R"(","userEmail":")" + email + R"(","sessionId":")" + session +
                 R"(","score":{"input":")" + choice + R"(","targetName":")" + o.target + R"(","valid":true}}})";
          path = "/motm/score";
        }
        const std::string request = "POST " + path + "?ts=" + ts + "&sign=" + sign + " HTTP/1.1\r\nHost: " + o.host +
                                    "\r\nContent-Type: application/json\r\nX-Quillon-Ticket: match-day\r\n"
                                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        const auto sent = Clock::now();
        const int status = connection.Send(request);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        ++statuses[status];
        if (status == 200) acked.push_back(email);
      }
      std::lock_guard lock(votes.mutex);
      for (auto [s, n] : statuses) votes.statuses[s] += n;
      votes.latenciesMs.insert(votes.latenciesMs.end(), latencies.begin(), latencies.end());
      votes.acked.insert(votes.acked.end(), acked.begin(), acked.end());
    });
  }
  std::vector<std::thread> readerThreads;
  for (int r = 0; r < o.readers; ++r) {
    readerThreads.emplace_back([&, r] {
      static const char* kPaths[] = {"/motm/targets", "/motm/leaderboard", "/penalty/leaderboard",
                                     "/penalty/leaderboard_monthly"};
      Connection connection(o.host, o.ports[static_cast<size_t>(r) % o.ports.size()]);
      std::map<int, long> statuses;
      std::vector<double> latencies;
      for (int i = r; voting; ++i) {
        const std::string request =
            std::string("GET ") + kPaths[i % 4] + " HTTP/1.1\r\nHost: " + o.host + "\r\nAccept-Language: es\r\n\r\n";
        const auto sent = Clock::now();
        ++statuses[connection.Send(request)];
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a fan refreshing, not a flood
      }
      std::lock_guard lock(reads.mutex);
      for (auto [s, n] : statuses) reads.statuses[s] += n;
      reads.latenciesMs.insert(reads.latenciesMs.end(), latencies.begin(), latencies.end());
    });
  }
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  voting = false;
  for (auto& t : readerThreads) t.join();

  if (!o.acked.empty()) {
    std::ofstream out(o.acked);
    for (const auto& e : votes.acked) out << e << '\n';
  }
  long failed = 0, total = 0;
  for (auto [s, n] : votes.statuses) {
    total += n;
    if (s != 200) failed += n;
  }
  // One line, key=value, for the script.
  std::printf("elapsed=%.2f votes=%ld acked=%zu failed=%ld failed_pct=%.3f vote_p50_ms=%.2f vote_p99_ms=%.2f "
              "vote_statuses=%s reads=%zu read_p50_ms=%.2f read_p99_ms=%.2f read_statuses=%s cpu_s=%.2f\n",
              elapsed, total, votes.acked.size(), failed, total ? 100.0 * static_cast<double>(failed) / total : 0.0,
              Percentile(votes.latenciesMs, 0.50), Percentile(votes.latenciesMs, 0.99),
              Statuses(votes.statuses).c_str(), reads.latenciesMs.size(), Percentile(reads.latenciesMs, 0.50),
              Percentile(reads.latenciesMs, 0.99), Statuses(reads.statuses).c_str(), CpuSeconds());
  return 0;
}
