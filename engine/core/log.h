// The log: plain text lines from anywhere in the process (frame loop or background
// threads). The player prints them; tests capture them with a ScopedLogCapture.
// A line goes to the sink of the player whose code writes it (Player::SetLogSink: the
// player's registry entered on the thread, or the player's worker running its job), else
// to the process's sink, swapped by whoever owns the output. Not a general logger.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Terrace {

class StateRegistry;

enum class LogLevel { Info, Warning, Error };

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view line) = 0;
};

namespace Log {
void Info(std::string_view line);
void Warning(std::string_view line);
void Error(std::string_view line);
// Installs the process's sink (nullptr: standard output); returns the previous one.
LogSink* SetSink(LogSink* sink);
// The sink of the player that owns `state` (nullptr: the process's, the default).
void SetPlayerSink(StateRegistry& state, LogSink* sink);
LogSink* PlayerSink(StateRegistry& state);
// Where a line written now on this thread goes.
LogSink& CurrentSink();
}  // namespace Log

// While it lives, lines written on this thread go to `sink`: a job run on a worker for
// the code that posted it (BackgroundWork). Scopes nest; each ends on its own thread.
class LogSinkScope {
 public:
  explicit LogSinkScope(LogSink& sink);
  ~LogSinkScope();
  LogSinkScope(const LogSinkScope&) = delete;
  LogSinkScope& operator=(const LogSinkScope&) = delete;

 private:
  LogSink* outer_;
};

// Prints each line to standard output, one line each, flushed.
class StdoutLogSink final : public LogSink {
 public:
  void Write(LogLevel level, std::string_view line) override;
};

// Records every line written while it lives, for tests; thread-safe.
class ScopedLogCapture final : public LogSink {
 public:
  explicit ScopedLogCapture(bool echo = false);
  ~ScopedLogCapture() override;
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  void Write(LogLevel level, std::string_view line) override;
  std::vector<std::string> Lines() const;
  bool Contains(std::string_view line) const;             // an exact line
  bool ContainsSubstring(std::string_view text) const;    // anywhere in a line
  size_t Count(std::string_view line) const;              // exact lines
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  LogSink* previous_;
  bool echo_;
};

}  // namespace Terrace
