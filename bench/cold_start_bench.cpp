// Cold start as a fan meets it: from the start of the host's process (`terrace-host open
// penalty`, which starts the player) to the penalty menu with every picture ("Downloaded
// All Images" on the player's output), headless with frames paced to the wall clock,
// against a terrace-service on loopback and a fresh data folder each run. The floor is
// measured in the same run: the start of a minimal SDL program, the best of three
// fetches of the document and then every picture it names at once, and a four-thread
// decode of the same pictures, plus the start scene's 0.5 s wait. Also the start-up cost
// of `--help` (CPU and peak memory) of the player, the host and terrace-face, and the peak
// memory of the start scene. Prints one line per figure, `name figure budget ratio`
// (seconds or MiB as named), on stdout; details on stderr. Figures only, never a failure.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/image_codec.h"
#include "platform/http/curl_http_client.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

struct Child {
  pid_t pid = -1;
  int out = -1;  // its stdout and stderr, or -1
};

// Starts `argv` with the given extra environment; its output comes back on a pipe when
// asked for, else goes to /dev/null.
Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool pipeOutput) {
  Child child;
  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeOutput && ::pipe(fds) == 0) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  std::vector<std::string> envStrings = env;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  if (posix_spawn(&child.pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (fds[1] >= 0) ::close(fds[1]);
  child.out = fds[0];
  return child;
}

// Reads the child's output until a line holds `mark` (true) or the output ends or the
// time runs out (false). Keeps what it read in `seen`.
bool WaitForLine(int fd, const std::string& mark, double limitSeconds, std::string& seen) {
  const auto until = Clock::now() + std::chrono::duration<double>(limitSeconds);
  char buffer[4096];
  for (;;) {
    const size_t at = seen.find(mark);
    if (at != std::string::npos && seen.find('\n', at) != std::string::npos) return true;
    if (Clock::now() > until) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
  }
}

struct Usage {
  double cpu = 0;    // seconds, user + system
  double rssMiB = 0;  // peak
  bool ok = false;
};

Usage Reap(pid_t pid) {
  Usage u;
  int status = 0;
  rusage ru{};
  if (::wait4(pid, &status, 0, &ru) != pid) return u;
  u.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  u.rssMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;
  u.ok = true;
  return u;
}

const std::vector<std::string> kHeadlessEnv = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};

void Line(const std::string& name, double figure, double budget) {
  std::printf("%s %.4f %.4f %.2f\n", name.c_str(), figure, budget, budget > 0 ? figure / budget : 0.0);
  std::fflush(stdout);
}

// The sample club's service on a free loopback port, for the whole benchmark.
struct Service {
  Child child;
  std::string url;
  bool Start(const fs::path& data) {
    fs::create_directories(data);
    child = Spawn({TERRACE_SERVICE_BIN, "--content", TERRACE_BENCH_CONTENT_DIR, "--db", (data / "service.db").string(),
                   "--listen", "127.0.0.1:0", "--settings", TERRACE_DEV_SETTINGS},
                  {}, true);
    if (child.pid < 0) return false;
    std::string seen;
    if (!WaitForLine(child.out, "listening on ", 20, seen)) return false;
    const size_t at = seen.find("listening on ") + 13;
    url = seen.substr(at, seen.find('\n', at) - at);
    // The rest of its output is drained on a thread so it never blocks on a full pipe.
    std::thread([fd = child.out] {
      char b[4096];
      while (::read(fd, b, sizeof b) > 0) {
      }
    }).detach();
    return true;
  }
  ~Service() {
    if (child.pid > 0) {
      ::kill(child.pid, SIGTERM);
      Reap(child.pid);
    }
  }
};

// One open of the penalty game: seconds from the host's start to the menu with every
// picture, or nothing.
std::optional<double> OpenToMenu(const std::string& url, const fs::path& data) {
  fs::remove_all(data);
  fs::create_directories(data);
  const auto start = Clock::now();
  Child host = Spawn({TERRACE_HOST_BIN, "--data", data.string(), "open", "penalty", "--service", url, "--settings",
                      TERRACE_DEV_SETTINGS, "--headless", "--seconds", "20"},
                     kHeadlessEnv, true);
  if (host.pid < 0) return std::nullopt;
  std::string seen;
  const bool shown = WaitForLine(host.out, "Downloaded All Images", 20, seen);
  const double seconds = Since(start);
  ::kill(host.pid, SIGTERM);
  // The player is the host's child; the host's end takes it down with a quit notice.
  Reap(host.pid);
  ::close(host.out);
  if (!shown) std::fprintf(stderr, "cold start: no menu; output:\n%s\n", seen.c_str());
  return shown ? std::optional<double>(seconds) : std::nullopt;
}

// CPU and peak memory of a program run through terrace-bench-run (see run_measured.cpp).
Usage Measured(std::vector<std::string> argv) {
  argv.insert(argv.begin(), TERRACE_BENCH_RUN_BIN);
  Child c = Spawn(argv, kHeadlessEnv, true);
  Usage u;
  if (c.pid < 0) return u;
  std::string seen;
  char buffer[256];
  for (ssize_t n; (n = ::read(c.out, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(n));
  ::close(c.out);
  Reap(c.pid);
  long kib = 0;
  if (std::sscanf(seen.c_str(), "%lf %ld", &u.cpu, &kib) == 2) {
    u.rssMiB = static_cast<double>(kib) / 1024.0;
    u.ok = true;
  }
  return u;
}

// The start scene alone (the host opens the penalty game, the player quits before the
// wait ends): the peak memory of the host and the player, whichever is larger.
Usage StartScene(const std::string& url, const fs::path& data) {
  fs::remove_all(data);
  fs::create_directories(data);
  return Measured({TERRACE_HOST_BIN, "--data", data.string(), "open", "penalty", "--service", url, "--settings",
                   TERRACE_DEV_SETTINGS, "--headless", "--seconds", "0.4"});
}

Usage Help(const std::string& binary) { return Measured({binary, "--help"}); }

double SdlStart() {
  const auto start = Clock::now();
  Child c = Spawn({TERRACE_SDL_START_BIN}, kHeadlessEnv, false);
  if (c.pid < 0) return 0;
  Reap(c.pid);
  return Since(start);
}

std::vector<std::string> PictureUrls(Terrace::HttpClient& http, const std::string& url, std::string* document) {
  auto got = http.SendBlocking(Terrace::HttpRequest::Get(url + "/kzq/shared/penaltygame/config_QMB.json"));
  if (!got || !got.Value().IsSuccess()) return {};
  *document = got.Value().body;
  std::set<std::string> unique;
  const std::regex picture(R"((http://[^"]+\.(png|jpg)))");
  for (std::sregex_iterator it(document->begin(), document->end(), picture), end; it != end; ++it)
    unique.insert((*it)[1].str());
  return {unique.begin(), unique.end()};
}

// The document, then every picture it names at once (one transfer each).
double ParallelFetch(Terrace::HttpClient& http, const std::string& url, std::vector<std::string>& bodies) {
  const auto start = Clock::now();
  std::string document;
  const std::vector<std::string> urls = PictureUrls(http, url, &document);
  bodies.assign(urls.size(), {});
  std::vector<std::thread> transfers;
  for (size_t i = 0; i < urls.size(); ++i)
    transfers.emplace_back([&, i] {
      if (auto r = http.SendBlocking(Terrace::HttpRequest::Get(urls[i]))) bodies[i] = std::move(r.Value().body);
    });
  for (auto& t : transfers) t.join();
  return Since(start);
}

// Every picture decoded by four threads taking them in turn.
double Decode(const std::vector<std::string>& bodies) {
  const auto start = Clock::now();
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (size_t i = next++; i < bodies.size(); i = next++) {
        const auto& b = bodies[i];
        auto decoded = Terrace::DecodeImage({reinterpret_cast<const uint8_t*>(b.data()), b.size()});
        if (!decoded) std::fprintf(stderr, "floor: a picture does not decode\n");
      }
    });
  for (auto& t : threads) t.join();
  return Since(start);
}

}  // namespace

int main() {
  constexpr double kStartWait = 0.5;    // the start scene's wait, seconds
  constexpr double kAllowance = 0.060;  // over the wait, seconds
  constexpr int kRuns = 5;
  const fs::path scratch = fs::temp_directory_path() / ("terrace-cold-start-" + std::to_string(::getpid()));
  {
    Service service;
    if (!service.Start(scratch / "service")) {
      std::fprintf(stderr, "cold start: the service did not start\n");
      return 0;
    }

    // `--help`: CPU and peak memory, medians of three.
    struct Tool {
      const char* name;
      const char* binary;
    } tools[] = {{"player", TERRACE_PLAYER_BIN}, {"host", TERRACE_HOST_BIN}, {"face", TERRACE_FACE_BIN}};
    for (const Tool& tool : tools) {
      std::vector<double> cpu, rss;
      for (int i = 0; i < 3; ++i) {
        const Usage u = Help(tool.binary);
        cpu.push_back(u.cpu);
        rss.push_back(u.rssMiB);
      }
      Line(std::string(tool.name) + "_help_cpu_s", Median(cpu), 0.020);
      Line(std::string(tool.name) + "_help_peak_rss_mib", Median(rss), 25);
    }

    std::vector<double> opens, sdl, fetches, decodes, startRss;
    auto client = Terrace::CurlHttpClient::Create();
    for (int run = 0; run < kRuns; ++run) {
      if (auto s = OpenToMenu(service.url, scratch / "player")) opens.push_back(*s);
      // The floor, in the same run.
      sdl.push_back(SdlStart());
      if (client) {
        std::vector<std::string> bodies;
        fetches.push_back(ParallelFetch(*client.Value(), service.url, bodies));
        decodes.push_back(Decode(bodies));
      }
      if (run < 3) startRss.push_back(StartScene(service.url, scratch / "start").rssMiB);
    }
    // The floor from the best of each part, and from their medians.
    const double floorBest = Best(sdl) + Best(fetches) + Best(decodes) + kStartWait;
    const double floorMedian = Median(sdl) + Median(fetches) + Median(decodes) + kStartWait;
    std::fprintf(stderr,
                 "cold start: %zu of %d opens reached the menu; sdl start best %.1f ms, fetch best %.1f ms, "
                 "four-thread decode best %.1f ms\n",
                 opens.size(), kRuns, Best(sdl) * 1e3, Best(fetches) * 1e3, Best(decodes) * 1e3);
    Line("start_scene_peak_rss_mib", Median(startRss), 30);
    if (!opens.empty()) {
      Line("open_to_menu_best_s", Best(opens), kStartWait + kAllowance);
      Line("open_to_menu_median_s", Median(opens), kStartWait + kAllowance);
      Line("open_to_menu_best_vs_floor_s", Best(opens), floorBest);
      Line("open_to_menu_median_vs_floor_s", Median(opens), floorMedian);
    }
    Line("cold_start_floor_best_s", floorBest, kStartWait + kAllowance);
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}
