// The real terrace-service binary checks its content folder before it listens: errors
// stop it (status 2, with the findings) unless --allow-invalid-content, warnings do not.
#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Starts the real service on a copy of the sample content, with at most one text of the penalty
// document changed, and checks whether it listens or exits and what it logs. CopySample has to
// come first, since the service reads the folder as it starts. StartService then follows the
// process until it exits, listens or runs out of time, and hands the tests an Outcome. Each test
// has a temporary folder of its own, so contents, databases and logs don't mix.
constexpr const char* kPenaltyDocument = "kzq/shared/penaltygame/config_QMB.json";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A copy of the sample club with one text of the penalty document replaced; the line it
// is on.
void CopySample(const Terrace::Testing::TempDir& dir, const std::string& from, const std::string& to, int* line = nullptr) {
  fs::copy(TERRACE_SAMPLE_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
  if (from.empty()) return;
  const fs::path document = dir / "content" / kPenaltyDocument;
  std::string text = ReadAll(document);
  const std::size_t at = text.find(from);
  // Fails when the sample no longer holds the text, as the test would otherwise run on unchanged
  // content. An ASSERT can return only from a void function, so the line goes out through a
  // pointer.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  if (line) *line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  std::ofstream(document, std::ios::binary | std::ios::trunc) << text;
}

// When exited is false and url is empty, the service did neither in time. status stays -1 for a
// process ended by a signal.
struct Outcome {
  bool exited = false;
  int status = -1;  // the exit status when it exited
  std::string url;  // the address it listens on when it started
  std::string log;
};

// Starts terrace-service on dir/content; waits until it listens or exits. A service that
// listens is asked for the penalty document and then stopped.
Outcome StartService(const Terrace::Testing::TempDir& dir, std::vector<std::string> extra, int* documentStatus = nullptr) {
  const fs::path log = dir / "service.log";
  std::vector<std::string> args = {TERRACE_SERVICE_BINARY, "--content", (dir / "content").string(),
                                   "--db", (dir / "service.db").string(), "--listen", "127.0.0.1:0"};
  args.insert(args.end(), extra.begin(), extra.end());
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    // execv needs a list closed by a null pointer. The pointers refer to the strings in args,
    // which stay in place until the call.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Outcome out;
  for (int i = 0; i < 3000 && out.url.empty() && !out.exited; ++i) {  // up to 30 s on a loaded machine
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      out.exited = true;
      out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    const std::string text = ReadAll(log);
    const std::size_t at = text.find("listening on ");
    // Waits for the line break too, so that an address still being written isn't taken half
    // finished.
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      out.url = text.substr(at + 13, text.find('\n', at) - at - 13);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // A service that ran out of time is stopped here as well. exited stays false, so it tells only
  // of an exit the service made by itself.
  if (!out.exited) {
    if (!out.url.empty() && documentStatus) {
      httplib::Client client(out.url);
      auto r = client.Get(std::string("/") + kPenaltyDocument);
      *documentStatus = r ? r->status : -1;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  // Read once the process has gone, so the log holds all it wrote.
  out.log = ReadAll(log);
  return out;
}

}  // namespace

TEST(ServiceContentCheck, RefusesContentWithErrorsAndNamesTheFinding) {
  Terrace::Testing::TempDir dir{"terrace-service-content"};
  int line = 0;
  // G is not a hexadecimal digit, so the color is wrong while the document still parses.
  CopySample(dir, "\"color\": \"#0B4F57\"", "\"color\": \"#0B4F5G\"", &line);
  const Outcome out = StartService(dir, {});
  ASSERT_TRUE(out.exited) << out.log;
  EXPECT_EQ(out.status, 2) << out.log;
  EXPECT_TRUE(out.url.empty()) << out.log;
  EXPECT_NE(out.log.find("content does not validate: 1 error(s); start with --allow-invalid-content to serve it anyway\n"),
            std::string::npos)
      << out.log;
  // The finding must point at the very line CopySample changed.
  EXPECT_NE(out.log.find("/kzq/shared/penaltygame/config_QMB.json:" + std::to_string(line) + ":"), std::string::npos) << out.log;
  EXPECT_NE(out.log.find("error: /penalty/color: "), std::string::npos) << out.log;
}

TEST(ServiceContentCheck, AllowInvalidContentServesItAndStillSaysWhy) {
  Terrace::Testing::TempDir dir{"terrace-service-content"};
  CopySample(dir, "\"color\": \"#0B4F57\"", "\"color\": \"#0B4F5G\"");
  int documentStatus = 0;
  // The same wrong color as above, so the option alone makes the difference.
  const Outcome out = StartService(dir, {"--allow-invalid-content"}, &documentStatus);
  EXPECT_FALSE(out.exited) << out.log;
  ASSERT_FALSE(out.url.empty()) << out.log;
  EXPECT_EQ(documentStatus, 200);
  EXPECT_NE(out.log.find("error: /penalty/color: "), std::string::npos) << out.log;
}

TEST(ServiceContentCheck, WarningsAreReportedAndTheServiceStarts) {
  Terrace::Testing::TempDir dir{"terrace-service-content"};
  // A misspelled key leaves valid JSON with a key the check doesn't know, which gives a warning
  // and not an error.
  CopySample(dir, "\"isLeaderboardOn\"", "\"isLeaderbordOn\"");
  int documentStatus = 0;
  const Outcome out = StartService(dir, {}, &documentStatus);
  EXPECT_FALSE(out.exited) << out.log;
  ASSERT_FALSE(out.url.empty()) << out.log;
  EXPECT_EQ(documentStatus, 200);
  EXPECT_NE(out.log.find("warning: /penalty/isLeaderbordOn: "), std::string::npos) << out.log;
  EXPECT_EQ(out.log.find("content does not validate"), std::string::npos) << out.log;
}

TEST(ServiceContentCheck, TheSampleClubStartsWithoutFindings) {
  Terrace::Testing::TempDir dir{"terrace-service-content"};
  // An empty text copies the sample unchanged.
  CopySample(dir, "", "");
  int documentStatus = 0;
  const Outcome out = StartService(dir, {}, &documentStatus);
  ASSERT_FALSE(out.url.empty()) << out.log;
  EXPECT_EQ(documentStatus, 200);
  EXPECT_EQ(out.log.find("error:"), std::string::npos) << out.log;
  EXPECT_EQ(out.log.find("warning:"), std::string::npos) << out.log;
}
