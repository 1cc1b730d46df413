/*
 * Routes each log line to one sink, chosen at the moment of writing. CurrentSink looks from the
 * narrowest scope to the widest: the thread's LogSinkScope, then the sink of the player entered on
 * this thread, then the process's sink. The scope and capture classes install themselves on
 * construction and put the former sink back on destruction.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/core/player_state.h"

namespace Terrace {
namespace {
StdoutLogSink stdoutSink;
std::atomic<LogSink*> currentSink{&stdoutSink};
// Held over text, newline and flush, so lines from two threads cannot mix.
std::mutex stdoutMutex;
thread_local LogSink* threadSink = nullptr;  // a LogSinkScope's
struct PlayerSinkKey;
}  // namespace

void StdoutLogSink::Write(LogLevel, std::string_view line) {
  std::lock_guard lock(stdoutMutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

namespace Log {
void Info(std::string_view line) { CurrentSink().Write(LogLevel::Info, line); }
void Warning(std::string_view line) { CurrentSink().Write(LogLevel::Warning, line); }
void Error(std::string_view line) { CurrentSink().Write(LogLevel::Error, line); }
// Null is replaced by the stdout sink, so currentSink never holds null and CurrentSink can
// dereference it.
LogSink* SetSink(LogSink* sink) { return currentSink.exchange(sink ? sink : &stdoutSink); }

void SetPlayerSink(StateRegistry& state, LogSink* sink) { state.Get<PlayerSinkKey, LogSink*>() = sink; }
LogSink* PlayerSink(StateRegistry& state) { return state.Get<PlayerSinkKey, LogSink*>(); }

LogSink& CurrentSink() {
  if (threadSink) return *threadSink;
  // Only the thread that entered a registry reads it here (CurrentState is per thread).
  if (StateRegistry* state = CurrentState())
    if (LogSink* own = PlayerSink(*state)) return *own;
  return *currentSink.load();
}
}  // namespace Log

LogSinkScope::LogSinkScope(LogSink& sink) : outer_(threadSink) { threadSink = &sink; }
LogSinkScope::~LogSinkScope() { threadSink = outer_; }

ScopedLogCapture::ScopedLogCapture(bool echo) : previous_(Log::SetSink(this)), echo_(echo) {}
// Nested captures must end in reverse order, or an ended one would be installed again.
ScopedLogCapture::~ScopedLogCapture() { Log::SetSink(previous_); }

// Receives just the lines that reach the process's sink; a thread scope or a player's own sink
// takes its lines past this capture.
void ScopedLogCapture::Write(LogLevel level, std::string_view line) {
  {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  // Echoed after the lock is released, so the outer sink never runs under mutex_.
  if (echo_ && previous_) previous_->Write(level, line);
}

std::vector<std::string> ScopedLogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Takes no lock here: Count locks mutex_, which is not recursive.
bool ScopedLogCapture::Contains(std::string_view line) const { return Count(line) > 0; }

bool ScopedLogCapture::ContainsSubstring(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

size_t ScopedLogCapture::Count(std::string_view line) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line));
}

void ScopedLogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace Terrace
