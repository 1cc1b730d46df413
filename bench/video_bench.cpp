// The FFmpeg decoder on the sample club's 360 video (2048x1024, 25 fps), frames asked for
// as fast as they come: the wall time per frame, and the CPU per frame of the whole
// process (FFmpeg's decoding threads, the decoder's worker and the frame loop together),
// which is what a frame costs on one core; how many times faster than its frame rate
// each is; and the longest time the frame loop spent in FrameAt (the swap of a ready
// frame; it never waits for the decoder).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "bench/bench_summary.h"
#include "engine/video/ffmpeg_video.h"

using namespace Terrace;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kNoBudgetUs = Bench::kNoBudget;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const std::string kVideo = std::string(TERRACE_SAMPLE_CONTENT_DIR) + "/kzq/shared/portal/ZOT/video/skydome.mp4";

void BM_Decode360Video(benchmark::State& state) {
  if (!std::filesystem::exists(kVideo)) {
    state.SkipWithError("build the sample content first (terrace_portal_videos)");
    return;
  }
  FfmpegVideoSourceFactory factory;
  double perFrameMs = 0, speed = 0, longestCallUs = 0, cpuPerFrameMs = 0, speedPerCore = 0;
  int frames = 0;
  for (auto _ : state) {
    auto source = factory.Open(kVideo);
    while (!source->Ready() && source->Error().empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!source->Error().empty()) {
      state.SkipWithError(source->Error().c_str());
      return;
    }
    Texture texture(2, 2);
    const double fps = source->FrameRate();
    frames = 0;
    longestCallUs = 0;
    const auto start = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    for (;;) {
      const uint64_t before = texture.Version();
      const auto call = Clock::now();
      const bool more = source->FrameAt(frames / fps, texture);
      longestCallUs = std::max(longestCallUs, std::chrono::duration<double, std::micro>(Clock::now() - call).count());
      if (!more) break;
      if (texture.Version() != before) ++frames;
      else std::this_thread::yield();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpuStart;
    perFrameMs = seconds * 1000 / frames;
    speed = (frames / fps) / seconds;
    cpuPerFrameMs = cpu * 1000 / frames;
    speedPerCore = cpu > 0 ? (frames / fps) / cpu : 0;
  }
  state.counters["frames"] = frames;
  state.counters["decode_ms_per_frame"] = perFrameMs;
  state.counters["x_realtime"] = speed;
  state.counters["frame_loop_max_us"] = longestCallUs;
  state.counters["cpu_ms_per_frame"] = cpuPerFrameMs;
  state.counters["x_realtime_per_core"] = speedPerCore;
  // A 25 fps video must decode a frame in 40 ms of one core to keep up.
  Bench::Budget("video.decode_360.cpu_ms_per_frame_one_core", cpuPerFrameMs, 40);
  Bench::Budget("video.decode_360.wall_ms_per_frame", perFrameMs, 40);
  Bench::Budget("video.decode_360.frame_loop_max_us", longestCallUs, kNoBudgetUs);
}
BENCHMARK(BM_Decode360Video)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
