// The FFmpeg decoder and the VideoPlayer over it: frames picked by time (red for half a
// second, then blue), the end and the rewind, frames skipped when the player runs ahead,
// the texture's buffers reused in the steady state, the sound through the mixer, the end
// event with and without looping, and clear errors for missing, broken or soundless input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <cstdlib>
#include <set>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/audio/null_audio_device.h"
#include "engine/core/player.h"
#include "engine/video/ffmpeg_video.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;
using Terrace::Testing::TempDir;

namespace {

// Half a second of red then half a second of blue at 10 frames a second, 64x32, with a
// 440 Hz tone when `withSound`.
std::filesystem::path MakeVideo(const TempDir& dir, const std::string& name, bool withSound) {
  const auto out = dir / name;
  // The clips are drawn by ffmpeg's own lavfi sources, so the tests need no media files in the
  // tree.
  std::string command = std::string(TERRACE_FFMPEG) +
                        " -hide_banner -loglevel error -y"
                        " -f lavfi -i color=c=red:s=64x32:r=10:d=0.5 -f lavfi -i color=c=blue:s=64x32:r=10:d=0.5";
  // The tone has to be added after the two colour inputs: it is then input 2, which is what "2:a"
  // selects further down, while the filter takes 0 and 1 as pictures.
  if (withSound) command += " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1";
  command += " -filter_complex \"[0:v][1:v]concat=n=2:v=1:a=0[v]\" -map \"[v]\"";
  if (withSound) command += " -map 2:a -c:a aac";
  // faststart puts the MP4 index ahead of the frames, so that a reader over HTTP meets it first
  // instead of having to seek to the end.
  command += " -c:v libx264 -pix_fmt yuv420p -movflags +faststart \"" + out.string() + "\"";
  // An EXPECT, since gtest's ASSERT cannot be used in a function that returns a value; after a
  // failed command the path is still returned and the test runs on to its own failure.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out;
}

// Polls every 2 ms. The condition is tested before the clock, so it runs at least once whatever
// the bound; it may run many times, and some callers rely on that to step the player or move a
// time forward.
bool WaitFor(const std::function<bool()>& condition, double seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Polls FrameAt(t) until a frame arrives (the decoder works ahead on its own thread).
bool ShowAt(VideoSource& source, double t, Texture& texture) {
  // FrameAt also returns true while the texture keeps an old picture, so a changed version is what
  // proves a new frame. Asking for a frame that is already shown therefore waits out the whole
  // bound and gives false.
  const uint64_t before = texture.Version();
  return WaitFor([&] { return source.FrameAt(t, texture) && texture.Version() != before; });
}

enum class Hue { Red, Blue, Other };
Hue HueOf(const Texture& t) {
  // The centre pixel stands for the frame. The limits are loose because lossy H.264 and the trip
  // through YUV do not give back exactly 255 and 0.
  const Color32 c = t.GetPixel(t.Width() / 2, t.Height() / 2);
  if (c.r > 200 && c.g < 60 && c.b < 60) return Hue::Red;
  if (c.b > 200 && c.r < 60 && c.g < 60) return Hue::Blue;
  return Hue::Other;
}

TEST(FfmpegVideo, FramesByTimeTheEndAndTheRewind) {
  TempDir dir("terrace-video");
  const auto file = MakeVideo(dir, "colours.mp4", false);
  FfmpegVideoSourceFactory factory;
  auto source = factory.Open("file://" + file.string());
  // Waiting for either outcome lets a failed open end the wait at once, and the next line then
  // prints the reason instead of a bare time-out.
  ASSERT_TRUE(WaitFor([&] { return source->Ready() || !source->Error().empty(); }));
  ASSERT_EQ(source->Error(), "");
  EXPECT_EQ(source->Width(), 64);
  EXPECT_EQ(source->Height(), 32);
  EXPECT_DOUBLE_EQ(source->FrameRate(), 10);
  EXPECT_EQ(source->Sound(), nullptr);

  // Starts at a size the video does not have, so the width of 64 below shows that the first frame
  // resized the texture.
  Texture texture(2, 2);
  ASSERT_TRUE(ShowAt(*source, 0.0, texture));
  EXPECT_EQ(texture.Width(), 64);
  EXPECT_EQ(HueOf(texture), Hue::Red);
  // Frames not yet due stay back: the texture keeps the first frame.
  const uint64_t shown = texture.Version();
  // At 10 frames a second the second frame is due at 0.1 s, so 0.05 is still the first one's time.
  // The result stays true: it says the video has not ended, not that a picture arrived.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(source->FrameAt(0.05, texture));
  EXPECT_EQ(texture.Version(), shown);
  // Jumping ahead skips to the latest frame due, across the colour change.
  // (The decoder may still be behind on a busy machine: then an earlier frame comes first.)
  ASSERT_TRUE(ShowAt(*source, 0.35, texture));
  // The latest frame due at 0.75 is the one of 0.7 s; blue starts at 0.5 s, with the sixth frame.
  EXPECT_TRUE(WaitFor([&] { return source->FrameAt(0.75, texture) && HueOf(texture) == Hue::Blue; }));
  // Past the last frame (0.9 s shown until 1.0 s): the end.
  EXPECT_TRUE(WaitFor([&] { return !source->FrameAt(1.05, texture); }));
  // Reaching the end leaves the last picture in the texture.
  EXPECT_EQ(HueOf(texture), Hue::Blue);

  source->Rewind();
  ASSERT_TRUE(ShowAt(*source, 0.0, texture));
  EXPECT_EQ(HueOf(texture), Hue::Red);
  // The end seen before the rewind must not stick: the same source reports frames again.
  EXPECT_TRUE(source->FrameAt(0.0, texture));
}

TEST(FfmpegVideo, SteadyPlaybackSwapsAFixedSetOfBuffers) {
  TempDir dir("terrace-video");
  const auto file = MakeVideo(dir, "colours.mp4", false);
  // framesAhead sets how many decoded frames may wait, and with it the number of buffers counted
  // at the end of the test.
  FfmpegVideoSourceFactory factory(FfmpegVideoOptions{.framesAhead = 3});
  auto source = factory.Open(file.string());
  ASSERT_TRUE(WaitFor([&] { return source->Ready(); }));
  Texture texture(2, 2);
  std::set<const uint8_t*> buffers;
  for (int loop = 0; loop < 3; ++loop) {
    for (int frame = 0; frame < 10; ++frame) {
      // Each time asked for is exactly a frame's own, so all 30 calls must bring a new picture,
      // including the first after each rewind.
      ASSERT_TRUE(ShowAt(*source, frame / 10.0, texture)) << "loop " << loop << " frame " << frame;
      // The address tells the buffers apart: a frame swapped into the texture changes it, and a
      // buffer that comes round again adds nothing to the set.
      buffers.insert(texture.Pixels().data());
    }
    source->Rewind();
  }
  // The three slots and the texture's own buffer, whatever the number of frames shown.
  EXPECT_LE(buffers.size(), 4u);
}

TEST(FfmpegVideo, OverHttpWithItsSound) {
  TempDir dir("terrace-video");
  MakeVideo(dir, "tone.mp4", true);
  Testing::LoopbackServer server;
  server.ServeFolder(dir.Path(), "/v/");
  ASSERT_TRUE(server.Start());
  FfmpegVideoSourceFactory factory;
  auto source = factory.Open(server.Url("/v/tone.mp4"));
  ASSERT_TRUE(WaitFor([&] { return source->Ready() || !source->Error().empty(); }));
  ASSERT_EQ(source->Error(), "");
  auto sound = source->Sound();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->SampleRate(), 44100);
  // AAC codes sound in blocks of 1024 samples, about 23 ms at 44100 Hz, so the decoded length may
  // differ from one second by a block or so.
  EXPECT_NEAR(sound->LengthSeconds(), 1.0, 0.05);
  // The peak tells a decoded tone from silence and checks that the samples stay within the float
  // range up to 1.
  float peak = 0;
  for (float s : sound->Samples()) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 0.05f);
  EXPECT_LE(peak, 1.0f);
}

TEST(FfmpegVideo, BadInputIsAClearError) {
  TempDir dir("terrace-video");
  // A regular, readable file that is no video. Its case asks just for "cannot", which leaves open
  // the step at which it is turned down.
  const auto garbage = dir.WriteFile("garbage.mp4", std::string(4096, 'x'));
  // A sound file opens properly, so this case gets as far as the search for a video stream.
  const auto soundOnly = dir / "sound.m4a";
  const std::string command = std::string(TERRACE_FFMPEG) + " -hide_banner -loglevel error -y -f lavfi -i sine=duration=0.2 -c:a aac \"" +
                              soundOnly.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  struct Case {
    std::string url;
    std::string says;
  };
  const Case cases[] = {
      {(dir / "missing.mp4").string(), "cannot open"},
      {garbage.string(), "cannot"},
      {soundOnly.string(), "has no video stream"},
  };
  FfmpegVideoSourceFactory factory;
  for (const Case& c : cases) {
    auto source = factory.Open(c.url);
    // Open hands back a source even for bad input; the failure shows up later in Error, which is
    // why it is polled.
    ASSERT_TRUE(WaitFor([&] { return !source->Error().empty(); })) << c.url;
    EXPECT_NE(source->Error().find(c.says), std::string::npos) << source->Error();
    EXPECT_FALSE(source->Ready());
  }
}

// Runs an ffmpeg command line (after the binary and its quiet flags); true when it worked.
bool Ffmpeg(const std::string& arguments) {
  // The line goes through the shell, so callers put their own quotes around paths.
  const std::string command = std::string(TERRACE_FFMPEG) + " -hide_banner -loglevel error -y " + arguments;
  return std::system(command.c_str()) == 0;
}

TEST(FfmpegVideo, OnlyRegularFilesAndHttpReachTheDecoderAndNothingWaitsOnTheRest) {
  TempDir dir("terrace-video");
  const auto video = MakeVideo(dir, "colours.mp4", false);
  const auto fifo = dir / "fifo.mp4";
  // Opening a FIFO for reading blocks until somebody writes to it, and nobody does here: a source
  // that opened it before checking its kind would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  // A local playlist whose segment is on a server: a local video stays local.
  Testing::LoopbackServer server;
  // The server really offers the segment the playlist names, so a count of no requests means it
  // was not asked for, not that it could not be had.
  server.ServeFolder(dir.Path(), "/v/");
  ASSERT_TRUE(server.Start());
  const auto playlist = dir.WriteFile("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" +
                                                       server.Url("/v/colours.mp4") + "\n#EXT-X-ENDLIST\n");
  struct Case {
    std::string url;
    std::string error;  // the start of the error; "" when it plays
  };
  const Case cases[] = {
      {video.string(), ""},
      {"file://" + video.string(), ""},
      {"tcp://0.0.0.0:47131?listen=1", "only file, http and https videos are played, not tcp://"},
      {"udp://239.0.0.1:1234", "only file, http and https videos are played"},
      {"pipe:0", "only file, http and https videos are played"},
      {"fd:0", "only file, http and https videos are played"},
      {"concat:" + video.string() + "|" + video.string(), "only file, http and https videos are played"},
      {"subfile,,start,0,end,0,,:" + video.string(), "only file, http and https videos are played"},
      {"data:video/mp4;base64,AAAA", "only file, http and https videos are played"},
      {"ftp://127.0.0.1/x.mp4", "only file, http and https videos are played"},
      {fifo.string(), fifo.string() + " is not a regular file"},
      {"file://" + fifo.string(), "file://" + fifo.string() + " is not a regular file"},
      {(dir / "folder").string(), (dir / "folder").string() + " is not a regular file"},
      {"/dev/zero", "/dev/zero is not a regular file"},
      {playlist.string(), "cannot "},
  };
  FfmpegVideoSourceFactory factory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto source = factory.Open(c.url);
    // A case that blocks, such as the listening tcp address or the FIFO, would settle neither way
    // and fail here by time-out.
    ASSERT_TRUE(WaitFor([&] { return source->Ready() || !source->Error().empty(); }));
    if (c.error.empty()) {
      EXPECT_EQ(source->Error(), "");
    } else {
      EXPECT_EQ(source->Error().rfind(c.error, 0), 0u) << source->Error();
      EXPECT_FALSE(source->Ready());
    }
  }
  // Checked after the loop, when the playlist's source has already settled on its error.
  EXPECT_EQ(server.RequestCount(), 0u) << "the local playlist reached the network";
}

TEST(FfmpegVideo, ASourceLetGoWhileItsServerStallsDoesNotWait) {
  Testing::LoopbackServer server;
  server.Get("/slow.mp4", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    res.set_content("late", "video/mp4");
  });
  ASSERT_TRUE(server.Start());
  FfmpegVideoSourceFactory factory;
  for (int i = 0; i < 3; ++i) {
    auto source = factory.Open(server.Url("/slow.mp4"));
    // Gives the worker time to send its request, so that the release below meets it waiting on the
    // server and not before it has begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto before = std::chrono::steady_clock::now();
    source.reset();
    // Not the server's three seconds nor FFmpeg's fifteen-second read time-out: the
    // worker is only told to stop (a generous bound, so a loaded machine passes).
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
  }
}

TEST(FfmpegVideo, FramesOverThePixelBoundAreRefusedBeforeTheyAreDecoded) {
  TempDir dir("terrace-video");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=red:s=640x480:r=10:d=0.3 -c:v libx264 -pix_fmt yuv420p \"" +
                     (dir / "vga.mp4").string() + "\""));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=red:s=640x480 -frames:v 1 \"" + (dir / "vga.png").string() + "\""));
  struct Case {
    std::string file;
    uint64_t maxPixels;
    std::string error;
  };
  // The bound is inclusive: 640 x 480 is 307200 pixels, accepted at a limit of 307200 and refused
  // at 307199.
  const Case cases[] = {
      {"vga.mp4", 640 * 480, ""},
      {"vga.mp4", 640 * 480 - 1, "640x480 is more than the 307199 pixels a video frame may have"},
      {"vga.png", 640 * 480, ""},
      {"vga.png", 100000, "has no picture size within the 100000 pixels a video frame may have"},  // the probe refused it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.maxPixels));
    // The options belong to the factory, so each limit needs a factory of its own.
    FfmpegVideoSourceFactory factory(FfmpegVideoOptions{.maxPixels = c.maxPixels});
    auto source = factory.Open((dir / c.file).string());
    ASSERT_TRUE(WaitFor([&] { return source->Ready() || !source->Error().empty(); }));
    if (c.error.empty()) {
      EXPECT_EQ(source->Error(), "");
      EXPECT_EQ(source->Width(), 640);
    } else {
      EXPECT_NE(source->Error().find(c.error), std::string::npos) << source->Error();
    }
  }
}

TEST(FfmpegVideo, TheSoundIsBoundInBytesWhateverItsRate) {
  // A minute of silence at 192 kHz in stereo: 92 MB as floats, a few KB as FLAC.
  TempDir dir("terrace-video");
  const auto file = dir / "hifi.mkv";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=red:s=64x32:r=2:d=60 -f lavfi -i anullsrc=r=192000:cl=stereo -t 60 "
                     "-c:v libx264 -pix_fmt yuv420p -c:a flac \"" + file.string() + "\""));
  struct Case {
    FfmpegVideoOptions options;
    size_t samples;  // the clip's samples (all channels)
  };
  // A float takes 4 bytes and a second holds 192000 x 2 = 384000 samples. The default 64 MiB is
  // 16777216 samples, about 43.7 s, so it cuts the minute short; 1 MiB is 262144 samples, about
  // 0.7 s; half a second is 192000 samples, well inside the default byte bound.
  const Case cases[] = {
      {FfmpegVideoOptions{}, (64u << 20) / 4},
      {FfmpegVideoOptions{.maxSoundBytes = 1u << 20}, (1u << 20) / 4},
      {FfmpegVideoOptions{.maxSoundSeconds = 0.5}, 192000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    FfmpegVideoSourceFactory factory(c.options);
    auto source = factory.Open(file.string());
    ASSERT_TRUE(WaitFor([&] { return source->Ready() || !source->Error().empty(); }, 60));
    // Reaching a bound shortens the sound and is no error: the source still becomes ready.
    ASSERT_EQ(source->Error(), "");
    auto sound = source->Sound();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->SampleRate(), 192000);
    EXPECT_EQ(sound->Channels(), 2);
    EXPECT_EQ(sound->Samples().size(), c.samples);
  }
}

// One second of MPEG-TS (red, a tone) served again and again in one response that never ends.
struct EndlessStream : testing::Test {
  TempDir dir{"terrace-video"};
  Testing::LoopbackServer server;
  std::string segment;
  // Written on the server's thread and read on the test's, hence atomic, as is the flag below.
  std::atomic<uint64_t> sent{0};
  // Makes the content provider return false, which ends a response that would otherwise go on for
  // as long as a client reads.
  std::atomic<bool> closing{false};

  void SetUp() override {
    const auto file = dir / "second.ts";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=red:s=64x32:r=10:d=1 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                       "-c:v libx264 -pix_fmt yuv420p -c:a aac -f mpegts \"" + file.string() + "\""));
    std::ifstream in(file, std::ios::binary);
    // Filled before the server starts, since the handler sends straight from this string. MPEG-TS
    // has no index for the whole file, so copies can follow one another in one stream.
    segment.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(segment.empty());
    server.Get("/live.ts", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("video/mp2t", [this](size_t, httplib::DataSink& sink) {
        if (closing) return false;
        // Counted before the write, so the total is never less than what the client received.
        sent += segment.size();
        // A failed write, as when the client has gone, is passed on as false and ends the response
        // too.
        return sink.write(segment.data(), segment.size());
      });
    });
    ASSERT_TRUE(server.Start());
  }
  void TearDown() override { closing = true; }
};

TEST_F(EndlessStream, TheSoundPassStopsAtItsBoundAndTheVideoAtItsLength) {
  // The two bounds differ so that each shows by itself: 3 s of sound, yet pictures that stop at 2
  // s.
  FfmpegVideoSourceFactory factory(FfmpegVideoOptions{.maxSoundSeconds = 3, .maxSeconds = 2});
  auto source = factory.Open(server.Url("/live.ts"));
  ASSERT_TRUE(WaitFor([&] { return source->Ready() || !source->Error().empty(); }, 60)) << sent.load() << " bytes read";
  ASSERT_EQ(source->Error(), "");
  ASSERT_NE(source->Sound(), nullptr);
  EXPECT_NEAR(source->Sound()->LengthSeconds(), 3, 0.1);
  // The sound pass took what three seconds of sound need, not the stream (what was sent
  // includes the loopback socket's buffers).
  EXPECT_LT(sent.load(), 32u << 20);

  Texture texture(2, 2);
  double t = 0;
  // Here false means "keep polling": t moves on by 0.05 for each call that still has video, and
  // the wait ends at the first that reports the end. The check below leaves ten such steps beyond
  // the 2 s.
  ASSERT_TRUE(WaitFor([&] {
    if (source->FrameAt(t, texture)) {
      t += 0.05;
      return false;
    }
    return true;
  }, 60));
  EXPECT_LT(t, 2.5);
  // An error can thus come after a source was ready and has shown frames; it does not take back
  // what was played.
  EXPECT_EQ(source->Error(), server.Url("/live.ts") + " runs longer than the 2 s a video may last; it stops there");
}

struct VideoPlayerFixture : testing::Test {
  // Each Step advances the player by 0.05 s whatever the real time, so video times in these tests
  // follow the number of steps.
  Player player{std::make_unique<FixedStepClock>(0.05)};
  NullAudioDevice* device = nullptr;
  TempDir dir{"terrace-video"};

  void SetUp() override {
    player.scenes().Register(0, "Start", [](Player&) {});
    player.Boot();
    auto d = std::make_unique<NullAudioDevice>();
    // The raw pointer is taken before ownership moves to the player; the tests use it to look at
    // what was played.
    device = d.get();
    InstallAudio(player, std::move(d));
    // The tests give their VideoPlayers no factory directly; this service is where it is provided,
    // so it must be in place before Play.
    player.services().Provide<VideoSourceFactory>(std::make_shared<FfmpegVideoSourceFactory>());
  }
  void TearDown() override { player.Shutdown(); }
  // Takes one step before each check, with WaitFor's 2 ms pause between them for the decoder's
  // thread. Player time can so run up to 25 times faster than real time, and it stops right after
  // the step that met the condition.
  bool StepUntil(const std::function<bool()>& condition) {
    return WaitFor([&] {
      player.Step();
      return condition();
    });
  }
};

TEST_F(VideoPlayerFixture, PlaysWithItsSoundAndLoops) {
  auto& video = player.CreateObject("screen").AddComponent<VideoPlayer>();
  video.url = MakeVideo(dir, "tone.mp4", true).string();
  video.isLooping = true;
  auto material = std::make_shared<Material>();
  video.targetMaterial = material;
  int ends = 0;
  auto sub = video.loopPointReached.Subscribe([&] { ++ends; });
  video.Play();
  ASSERT_TRUE(StepUntil([&] { return video.isPlaying(); }));
  EXPECT_EQ(material->GetTexture("_MainTex"), video.texture());
  ASSERT_EQ(device->Played().size(), 1u);
  // The sound is not looped by the mixer even though the video loops: it is played anew with each
  // round, which is why a second entry is expected after the end.
  EXPECT_FALSE(device->Played()[0].loop);
  EXPECT_EQ(device->mixer().VoiceCount(), 1u);
  EXPECT_EQ(HueOf(*video.texture()), Hue::Red);
  // Both parts are needed, because the time may pass 0.6 while the decoder is still behind and the
  // texture red.
  ASSERT_TRUE(StepUntil([&] { return video.time() > 0.6 && HueOf(*video.texture()) == Hue::Blue; }));
  // Past the end: the event, the video from the start again, the sound with it.
  ASSERT_TRUE(StepUntil([&] { return ends == 1; }));
  EXPECT_TRUE(video.isPlaying());
  // The step that raises the event has already put the time back, leaving it within a few 0.05 s
  // steps of the start.
  EXPECT_LT(video.time(), 0.2);
  EXPECT_EQ(device->Played().size(), 2u);
  // Red once more proves that frames of the second round arrive; the last picture of the first was
  // blue.
  ASSERT_TRUE(StepUntil([&] { return video.time() > 0.1 && HueOf(*video.texture()) == Hue::Red; }));

  video.Pause();
  // Pausing removes the voice at once, without a step in between, and playing again brings back
  // one voice, not two.
  EXPECT_EQ(device->mixer().VoiceCount(), 0u);
  const double paused = video.time();
  player.Step();
  EXPECT_EQ(video.time(), paused);
  video.Play();
  EXPECT_EQ(device->mixer().VoiceCount(), 1u);
  video.Stop();
  // Stop goes back to zero, where Pause kept the time.
  EXPECT_EQ(video.time(), 0);
  EXPECT_FALSE(video.isPlaying());
  EXPECT_EQ(device->mixer().VoiceCount(), 0u);
}

TEST_F(VideoPlayerFixture, WithoutLoopingItStopsAtTheEnd) {
  auto& video = player.CreateObject("screen").AddComponent<VideoPlayer>();
  video.url = MakeVideo(dir, "colours.mp4", false).string();
  int ends = 0;
  auto sub = video.loopPointReached.Subscribe([&] { ++ends; });
  video.Play();
  ASSERT_TRUE(StepUntil([&] { return ends == 1; }));
  EXPECT_FALSE(video.isPlaying());
  // The last of the ten frames ends at 1.0 s. Running out leaves the time and the picture at the
  // end, unlike Stop.
  EXPECT_GE(video.time(), 1.0);
  EXPECT_EQ(HueOf(*video.texture()), Hue::Blue);
  EXPECT_TRUE(device->Played().empty());
  // Half a second more of player time, to show that the event is raised once and not on each step
  // after the end.
  for (int i = 0; i < 10; ++i) player.Step();
  EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerFixture, AMissingFileRaisesTheError) {
  auto& video = player.CreateObject("screen").AddComponent<VideoPlayer>();
  video.url = (dir / "nothing.mp4").string();
  std::string error;
  // Subscribed before Play, so the error cannot be missed; it arrives through the event while the
  // player steps, and the file's name in it tells which video failed.
  auto sub = video.errorReceived.Subscribe([&](const std::string& e) { error = e; });
  video.Play();
  ASSERT_TRUE(StepUntil([&] { return !error.empty(); }));
  EXPECT_NE(error.find("nothing.mp4"), std::string::npos);
  EXPECT_FALSE(video.isPlaying());
}

}  // namespace
