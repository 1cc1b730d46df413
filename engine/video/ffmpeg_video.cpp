#include "engine/video/ffmpeg_video.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "engine/audio/audio_clip.h"

namespace Terrace {
namespace {

// Once per process, before FFmpeg's first use: the network, a quiet log (what goes wrong
// reaches the player through Error()) and a bound on any one allocation, so that a size
// field a hostile file makes up (a RIFF tag "of 1.7 GB" in a 5 KB file) is refused by
// av_malloc instead of reserving the memory. The largest honest block is a frame at the
// pixel bound (64 MB of RGBA) and its padding.
void InitializeFfmpeg() {
  static std::once_flag once;
  std::call_once(once, [] {
    avformat_network_init();
    av_log_set_level(AV_LOG_FATAL);
    av_max_alloc(256u << 20);
  });
}

// "0.5 s", "10800 s".
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

// The file a "file://" URL or a plain path names.
std::string LocalPath(const std::string& url) { return url.starts_with("file://") ? url.substr(7) : url; }

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's release functions take a pointer to the pointer and null it, so each of these deleters
// passes the address of its own parameter.
struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;

// One sample of a decoded frame as a float in [-1, 1], whatever its stored format.
float SampleAt(const AVFrame& f, AVSampleFormat format, int channel, int index, int channels) {
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const uint8_t* base = planar ? f.extended_data[channel] : f.extended_data[0];
  // Planar formats keep one array per channel; packed ones interleave them, so in stereo the right
  // sample of index 10 sits at 21.
  const int at = planar ? index : index * channels + channel;
  // Mapping to the packed format lets one case serve both layouts. Formats not listed come out as
  // silence.
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: return (static_cast<float>(base[at]) - 128.0f) / 128.0f;
    case AV_SAMPLE_FMT_S16: return static_cast<float>(reinterpret_cast<const int16_t*>(base)[at]) / 32768.0f;
    case AV_SAMPLE_FMT_S32: return static_cast<float>(reinterpret_cast<const int32_t*>(base)[at] / 2147483648.0);
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(base)[at];
    case AV_SAMPLE_FMT_DBL: return static_cast<float>(reinterpret_cast<const double*>(base)[at]);
    default: return 0;
  }
}

// A video's decoding state, shared by its source and its worker thread: the source lets
// go of it without waiting (the worker notices the stop at its next step, or FFmpeg's
// interrupt callback does inside a read) and the worker's reference keeps it alive
// until the worker ends.
class VideoDecoder {
  friend class FfmpegVideoSource;

 public:
  VideoDecoder(std::string url, FfmpegVideoOptions options) : url_(std::move(url)), options_(options) {
    slots_.resize(static_cast<size_t>(std::max(2, options_.framesAhead)));
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stop_flag_ = true;
    wake_.notify_all();
  }

  bool Ready() const { return ready_.load(); }
  std::string Error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }
  int Width() const { return width_.load(); }
  int Height() const { return height_.load(); }
  double FrameRate() const { return frameRate_.load(); }
  std::shared_ptr<const AudioClip> Sound() const {
    std::lock_guard lock(mutex_);
    return sound_;
  }

  bool FrameAt(double seconds, Texture& out) {
    std::unique_lock lock(mutex_);
    if (!error_.empty()) return false;
    // The latest ready frame due by now; the ones before it are skipped.
    Slot* chosen = nullptr;
    for (Slot& s : slots_)
      if (s.state == SlotState::Ready && s.pts <= seconds + 1e-6 && (!chosen || s.pts > chosen->pts)) chosen = &s;
    bool anyReady = false;
    for (Slot& s : slots_) {
      if (s.state != SlotState::Ready) continue;
      if (chosen && &s != chosen && s.pts < chosen->pts) s.state = SlotState::Free;
      else anyReady = anyReady || &s != chosen;
    }
    if (chosen) {
      const int w = width_.load(), h = height_.load();
      if (out.Width() != w || out.Height() != h) out.Reset(w, h, std::vector<uint8_t>(chosen->pixels.size()));
      // The texture's old buffer goes back to the worker; it has the right size from
      // the second frame on, so the steady state neither copies nor allocates.
      std::swap(out.MutablePixels(), chosen->pixels);
      out.MarkChanged();
      chosen->state = SlotState::Free;
      lock.unlock();
      wake_.notify_all();
      return true;
    }
    return !(ended_ && !anyReady && seconds >= endTime_);
  }

  void Rewind() {
    {
      std::lock_guard lock(mutex_);
      ++generation_;
      rewind_ = true;
      ended_ = false;
      endTime_ = 0;
      for (Slot& s : slots_)
        if (s.state == SlotState::Ready) s.state = SlotState::Free;
    }
    wake_.notify_all();
  }

 private:
  enum class SlotState { Free, Decoding, Ready };
  struct Slot {
    std::vector<uint8_t> pixels;
    double pts = 0;
    SlotState state = SlotState::Free;
  };

  static int Interrupt(void* self) { return static_cast<VideoDecoder*>(self)->stop_flag_.load() ? 1 : 0; }

  void Fail(const std::string& why) {
    std::lock_guard lock(mutex_);
    // The substitute text keeps Error() from being empty after a failure.
    error_ = why.empty() ? "the video cannot be read" : why;
  }

  FormatPtr OpenInput(std::string& why) {
    AVFormatContext* raw = avformat_alloc_context();
    raw->interrupt_callback.callback = &VideoDecoder::Interrupt;
    raw->interrupt_callback.opaque = this;
    // FFmpeg opens only what its whitelist names, here and for whatever the input names
    // in turn (a playlist's segments): a local file stays local, a network video stays
    // on http(s) (with the tcp and tls they run on, never named on their own).
    const bool network = url_.starts_with("http://") || url_.starts_with("https://");
    const std::string path = network ? url_ : "file:" + LocalPath(url_);
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "rw_timeout", "15000000", 0);
    av_dict_set(&opts, "protocol_whitelist", network ? "http,https,tcp,tls" : "file", 0);
    const int opened = avformat_open_input(&raw, path.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (opened < 0) {
      why = "cannot open " + url_ + ": " + AvError(opened);
      return nullptr;
    }
    FormatPtr format(raw);
    // The probe decodes a frame of each stream: the pixel bound holds there already.
    std::vector<AVDictionary*> streamOptions(raw->nb_streams, nullptr);
    for (AVDictionary*& d : streamOptions) av_dict_set(&d, "max_pixels", std::to_string(MaxPixels()).c_str(), 0);
    const int found = avformat_find_stream_info(raw, streamOptions.empty() ? nullptr : streamOptions.data());
    for (AVDictionary*& d : streamOptions) av_dict_free(&d);
    if (found < 0) {
      why = "cannot read " + url_ + ": " + AvError(found);
      return nullptr;
    }
    return format;
  }

  // The decoders' own bound (an int in FFmpeg).
  int64_t MaxPixels() const {
    return static_cast<int64_t>(std::min<uint64_t>(options_.maxPixels, static_cast<uint64_t>(INT32_MAX)));
  }
  bool OverPixelBound(int64_t w, int64_t h) const {
    return w > 0 && h > 0 && static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > options_.maxPixels;
  }
  std::string PixelBoundError(int64_t w, int64_t h) const {
    return url_ + ": " + std::to_string(w) + "x" + std::to_string(h) + " is more than the " +
           std::to_string(options_.maxPixels) + " pixels a video frame may have";
  }

  CodecPtr OpenDecoder(const AVStream& stream, int threads, std::string& why) const {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) {
      why = std::string("no decoder for ") + avcodec_get_name(stream.codecpar->codec_id);
      return nullptr;
    }
    CodecPtr context(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(context.get(), stream.codecpar);
    context->thread_count = threads;
    context->max_pixels = MaxPixels();
    if (const int opened = avcodec_open2(context.get(), codec, nullptr); opened < 0) {
      why = std::string("cannot open the ") + codec->name + " decoder: " + AvError(opened);
      return nullptr;
    }
    return context;
  }

  // The whole sound track as one clip (mono or stereo floats); null without one.
  std::shared_ptr<const AudioClip> DecodeSound() {
    std::string why;
    FormatPtr format = OpenInput(why);
    if (!format) return nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return nullptr;
    CodecPtr decoder = OpenDecoder(*format->streams[index], 1, why);
    if (!decoder) return nullptr;
    const int channels = std::clamp(decoder->ch_layout.nb_channels, 1, 2);
    const int rate = decoder->sample_rate;
    if (rate <= 0) return nullptr;
    // Samples kept at most: the time bound at this rate and channel count, and the bytes.
    const double bySeconds = std::max(0.0, options_.maxSoundSeconds) * rate * channels;
    const uint64_t byBytes = options_.maxSoundBytes / sizeof(float);
    const size_t limit = static_cast<size_t>(std::min<double>(bySeconds, static_cast<double>(byBytes)));
    std::vector<float> samples;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    auto drain = [&] {
      while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
        const int have = std::max(1, frame->ch_layout.nb_channels);
        const auto fmt = static_cast<AVSampleFormat>(frame->format);
        for (int i = 0; i < frame->nb_samples && samples.size() < limit; ++i)
          for (int c = 0; c < channels; ++c) samples.push_back(SampleAt(*frame, fmt, std::min(c, have - 1), i, have));
        av_frame_unref(frame.get());
      }
    };
    // Up to the samples' bound, or the input's: what never ends stops.
    uint64_t read = 0;
    while (!stop_flag_ && samples.size() < limit && read < options_.maxSoundInputBytes &&
           av_read_frame(format.get(), packet.get()) >= 0) {
      read += static_cast<uint64_t>(std::max(0, packet->size));
      if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
      av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    if (samples.empty()) return nullptr;
    return std::make_shared<AudioClip>(url_, rate, channels, std::move(samples));
  }

  void Run() {
    std::string why;
    FormatPtr format = OpenInput(why);
    if (!format) return Fail(why);
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return Fail(url_ + " has no video stream");
    AVStream* stream = format->streams[index];
    if (OverPixelBound(stream->codecpar->width, stream->codecpar->height))
      return Fail(PixelBoundError(stream->codecpar->width, stream->codecpar->height));
    CodecPtr decoder = OpenDecoder(*stream, 2, why);
    if (!decoder) return Fail(why);
    // (The probe's decoder leaves the size unknown when it refused a frame over the bound.)
    if (decoder->width <= 0 || decoder->height <= 0)
      return Fail(url_ + " has no picture size within the " + std::to_string(options_.maxPixels) +
                  " pixels a video frame may have");
    if (OverPixelBound(decoder->width, decoder->height)) return Fail(PixelBoundError(decoder->width, decoder->height));

    const AVRational rate = av_guess_frame_rate(format.get(), stream, nullptr);
    const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    int w = decoder->width, h = decoder->height;
    if (w > options_.maxWidth) {
      h = std::max(2, static_cast<int>(static_cast<int64_t>(h) * options_.maxWidth / w) & ~1);
      w = options_.maxWidth;
    }
    SwsContext* scaler = nullptr;
    const double timeBase = av_q2d(stream->time_base);
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;

    std::shared_ptr<const AudioClip> sound = DecodeSound();
    {
      std::lock_guard lock(mutex_);
      sound_ = std::move(sound);
    }
    width_ = w;
    height_ = h;
    frameRate_ = fps;

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    bool flushing = false;
    int64_t counted = 0;
    for (;;) {
      // A free slot (or a rewind, or the end).
      Slot* slot = nullptr;
      uint64_t generation = 0;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] {
          if (stop_ || rewind_) return true;
          if (ended_) return false;
          return std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.state == SlotState::Free; });
        });
        if (stop_) break;
        if (rewind_) {
          rewind_ = false;
          lock.unlock();
          av_seek_frame(format.get(), index, start, AVSEEK_FLAG_BACKWARD);
          avcodec_flush_buffers(decoder.get());
          flushing = false;
          counted = 0;
          continue;
        }
        for (Slot& s : slots_)
          if (s.state == SlotState::Free) {
            slot = &s;
            break;
          }
        slot->state = SlotState::Decoding;
        generation = generation_;
      }

      // The next frame: packets in until the decoder gives one out.
      int got = avcodec_receive_frame(decoder.get(), frame.get());
      while (got == AVERROR(EAGAIN) && !stop_flag_) {
        if (flushing) break;
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0) {
          avcodec_send_packet(decoder.get(), nullptr);
          flushing = true;
        } else {
          if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
          av_packet_unref(packet.get());
        }
        got = avcodec_receive_frame(decoder.get(), frame.get());
      }
      if (got < 0) {
        std::lock_guard lock(mutex_);
        slot->state = SlotState::Free;
        if (generation == generation_ && !rewind_) {
          if (!ready_) error_ = url_ + " has no frames";
          ended_ = true;
        }
        continue;
      }

      const int64_t stamp = frame->best_effort_timestamp;
      const double pts = stamp == AV_NOPTS_VALUE ? static_cast<double>(counted) / fps : static_cast<double>(stamp - start) * timeBase;
      ++counted;
      // A frame that grew past the bound mid-stream, or a video that runs past its length
      // bound (a stream that never ends): it stops here with its reason.
      std::string stopped;
      if (OverPixelBound(frame->width, frame->height)) stopped = PixelBoundError(frame->width, frame->height);
      else if (pts > options_.maxSeconds || static_cast<double>(counted) / fps > options_.maxSeconds)
        stopped = url_ + " runs longer than the " + SecondsText(options_.maxSeconds) + " a video may last; it stops there";
      if (!stopped.empty()) {
        av_frame_unref(frame.get());
        std::lock_guard lock(mutex_);
        slot->state = SlotState::Free;
        error_ = stopped;
        ended_ = true;
        break;
      }
      scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_RGBA,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
      const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
      if (slot->pixels.size() != bytes) slot->pixels.assign(bytes, 0);
      uint8_t* planes[4] = {slot->pixels.data(), nullptr, nullptr, nullptr};
      int strides[4] = {w * 4, 0, 0, 0};
      if (scaler) sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
      av_frame_unref(frame.get());

      {
        std::lock_guard lock(mutex_);
        if (generation != generation_) {
          slot->state = SlotState::Free;
          continue;
        }
        slot->pts = std::max(0.0, pts);
        slot->state = SlotState::Ready;
        endTime_ = std::max(endTime_, slot->pts + 1.0 / fps);
      }
      ready_ = true;
    }
    sws_freeContext(scaler);
  }

  const std::string url_;
  const FfmpegVideoOptions options_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Slot> slots_;
  std::string error_;
  std::shared_ptr<const AudioClip> sound_;
  // Raised by each Rewind; a slot whose noted number differs holds a frame from before it.
  uint64_t generation_ = 0;
  bool rewind_ = false, ended_ = false;
  bool stop_ = false;
  double endTime_ = 0;

  std::atomic<bool> stop_flag_{false};
  std::atomic<bool> ready_{false};
  std::atomic<int> width_{0}, height_{0};
  std::atomic<double> frameRate_{0};
};

// The source the player holds: its decoder runs on a detached worker that owns a share
// of it, so the destructor only asks it to stop.
class FfmpegVideoSource final : public VideoSource {
 public:
  FfmpegVideoSource(std::string url, FfmpegVideoOptions options)
      : decoder_(std::make_shared<VideoDecoder>(std::move(url), options)) {
    std::thread([decoder = decoder_] { decoder->Run(); }).detach();
  }
  ~FfmpegVideoSource() override { decoder_->Stop(); }

  bool Ready() const override { return decoder_->Ready(); }
  std::string Error() const override { return decoder_->Error(); }
  int Width() const override { return decoder_->Width(); }
  int Height() const override { return decoder_->Height(); }
  double FrameRate() const override { return decoder_->FrameRate(); }
  bool FrameAt(double seconds, Texture& out) override { return decoder_->FrameAt(seconds, out); }
  void Rewind() override { decoder_->Rewind(); }
  std::shared_ptr<const AudioClip> Sound() const override { return decoder_->Sound(); }

 private:
  std::shared_ptr<VideoDecoder> decoder_;
};

}  // namespace

namespace {

// Bytes in memory as an AVIOContext's source.
struct MemoryInput {
  std::span<const uint8_t> bytes;
  int64_t at = 0;

  static int Read(void* self, uint8_t* into, int size) {
    auto& in = *static_cast<MemoryInput*>(self);
    const int64_t left = static_cast<int64_t>(in.bytes.size()) - in.at;
    if (left <= 0) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(into, in.bytes.data() + in.at, static_cast<size_t>(n));
    in.at += n;
    return n;
  }
  static int64_t Seek(void* self, int64_t offset, int whence) {
    auto& in = *static_cast<MemoryInput*>(self);
    const int64_t size = static_cast<int64_t>(in.bytes.size());
    if (whence & AVSEEK_SIZE) return size;
    int64_t to;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: to = offset; break;
      case SEEK_CUR: to = in.at + offset; break;
      case SEEK_END: to = size + offset; break;
      default: return AVERROR(EINVAL);
    }
    if (to < 0 || to > size) return AVERROR(EINVAL);
    in.at = to;
    return to;
  }
};

struct IoCloser {
  void operator()(AVIOContext* c) const {
    if (!c) return;
    av_freep(&c->buffer);
    avio_context_free(&c);
  }
};

}  // namespace

Result<VideoProbe> ProbeVideo(std::span<const uint8_t> bytes, const FfmpegVideoOptions& options) {
  InitializeFfmpeg();
  MemoryInput input{bytes};
  constexpr int kBuffer = 4096;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
  if (!buffer) return Error{"out of memory"};
  std::unique_ptr<AVIOContext, IoCloser> io(
      avio_alloc_context(buffer, kBuffer, 0, &input, &MemoryInput::Read, nullptr, &MemoryInput::Seek));
  if (!io) {
    av_free(buffer);
    return Error{"out of memory"};
  }
  AVFormatContext* raw = avformat_alloc_context();
  raw->pb = io.get();
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "none", 0);
  const int opened = avformat_open_input(&raw, nullptr, nullptr, &opts);
  av_dict_free(&opts);
  if (opened < 0) return Error{"cannot open the video: " + AvError(opened)};
  FormatPtr format(raw);
  const std::string pixels = std::to_string(std::min<uint64_t>(options.maxPixels, static_cast<uint64_t>(INT32_MAX)));
  std::vector<AVDictionary*> streamOptions(raw->nb_streams, nullptr);
  for (AVDictionary*& d : streamOptions) av_dict_set(&d, "max_pixels", pixels.c_str(), 0);
  const int found = avformat_find_stream_info(raw, streamOptions.empty() ? nullptr : streamOptions.data());
  for (AVDictionary*& d : streamOptions) av_dict_free(&d);
  if (found < 0) return Error{"cannot read the video: " + AvError(found)};
  const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return Error{"no video stream"};
  const AVStream& stream = *raw->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  if (!codec) return Error{"no decoder"};
  CodecPtr decoder(avcodec_alloc_context3(codec));
  if (avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0) return Error{"bad codec parameters"};
  decoder->thread_count = 1;
  decoder->max_pixels = std::stoll(pixels);
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return Error{"cannot open the decoder"};
  // The first frame, within a bound of packets.
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  int got = AVERROR(EAGAIN);
  for (int packets = 0; got == AVERROR(EAGAIN) && packets < 256; ++packets) {
    const int read = av_read_frame(raw, packet.get());
    if (read < 0) {
      avcodec_send_packet(decoder.get(), nullptr);
    } else {
      if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
      av_packet_unref(packet.get());
    }
    got = avcodec_receive_frame(decoder.get(), frame.get());
    if (read < 0 && got == AVERROR(EAGAIN)) break;
  }
  if (got < 0) return Error{"no frame"};
  const uint64_t w = static_cast<uint64_t>(std::max(frame->width, 0)), h = static_cast<uint64_t>(std::max(frame->height, 0));
  if (w == 0 || h == 0 || w * h > options.maxPixels) return Error{"a frame over the pixel bound"};
  VideoProbe probe;
  probe.width = frame->width;
  probe.height = frame->height;
  const AVRational rate = av_guess_frame_rate(raw, raw->streams[index], nullptr);
  probe.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
  probe.hasSound = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
  return probe;
}

std::string VideoAddressFault(const std::string& url) {
  if (url.starts_with("http://") || url.starts_with("https://")) return {};
  if (url.empty()) return "no video address";
  // Anything else with a scheme ("tcp:", "udp:", "pipe:", "concat:", "data:") is refused;
  // a plain path or a file:// URL must name a regular file.
  const bool fileUrl = url.starts_with("file://");
  if (!fileUrl) {
    const size_t colon = url.find(':');
    const size_t slash = url.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
      return "only file, http and https videos are played, not " + url;
  }
  const std::string path = LocalPath(url);
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return {};  // FFmpeg says why it cannot open it
  if (!S_ISREG(st.st_mode)) return url + " is not a regular file (a FIFO, a device or a folder is not played)";
  return {};
}

std::unique_ptr<VideoSource> FfmpegVideoSourceFactory::Open(const std::string& url) {
  InitializeFfmpeg();
  if (std::string why = VideoAddressFault(url); !why.empty()) return std::make_unique<FailedVideoSource>(std::move(why));
  return std::make_unique<FfmpegVideoSource>(url, options_);
}

}  // namespace Terrace
