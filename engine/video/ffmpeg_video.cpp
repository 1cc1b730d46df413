/*
 * Decodes a video with FFmpeg on a worker thread and hands RGBA frames to the player through a
 * small pool of slots. Run opens the input, decodes the whole sound track and then fills Free
 * slots; FrameAt takes the latest Ready slot that is due, frees it and wakes the worker. A slot's
 * pixels are written without the lock only while it is Decoding. The mutex guards the slots, the
 * playback flags, the error and the sound, while atomics carry size, rate and readiness. Rewind
 * raises a generation number, so a frame begun before it is dropped.
 */
#include "engine/video/ffmpeg_video.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "engine/audio/audio_clip.h"

namespace Terrace {
namespace {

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

class FfmpegVideoSource final : public VideoSource {
 public:
  FfmpegVideoSource(std::string url, FfmpegVideoOptions options) : url_(std::move(url)), options_(options) {
    // At least two slots, so one frame can wait while the next is being decoded.
    slots_.resize(static_cast<size_t>(std::max(2, options_.framesAhead)));
    // Started in the body, when all members are constructed, because Run uses them at once.
    worker_ = std::thread([this] { Run(); });
  }

  ~FfmpegVideoSource() override {
    {
      std::lock_guard lock(mutex_);
      // Set under the lock so that the worker cannot miss it between testing its wait condition
      // and going to sleep. stop_flag_ serves the code that runs without the lock.
      stop_ = true;
    }
    stop_flag_ = true;
    wake_.notify_all();
    // The join must finish before the members that the worker uses are destroyed.
    worker_.join();
  }

  // True once the first frame has been stored, not as soon as the input is open.
  bool Ready() const override { return ready_.load(); }
  std::string Error() const override {
    std::lock_guard lock(mutex_);
    return error_;
  }
  // The size after scaling down to maxWidth; zero until the worker has opened the video and dealt
  // with its sound.
  int Width() const override { return width_.load(); }
  int Height() const override { return height_.load(); }
  double FrameRate() const override { return frameRate_.load(); }
  std::shared_ptr<const AudioClip> Sound() const override {
    std::lock_guard lock(mutex_);
    return sound_;
  }

  // Returns false only when decoding has ended, no frame is waiting and the time has reached the
  // end. Otherwise it returns true, even when no new frame is due, and then leaves the texture as
  // it was.
  bool FrameAt(double seconds, Texture& out) override {
    std::unique_lock lock(mutex_);
    // The latest ready frame due by now; the ones before it are skipped.
    Slot* chosen = nullptr;
    // With frames at 0.00, 0.04 and 0.08 ready and a time of 0.05, the one at 0.04 is chosen, 0.00
    // is freed and 0.08 stays. The small tolerance absorbs rounding in the times.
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
      // The new buffer matches the slot's size, because the swap below hands it to the worker.
      if (out.Width() != w || out.Height() != h) out.Reset(w, h, std::vector<uint8_t>(chosen->pixels.size()));
      // The texture's old buffer goes back to the worker; it has the right size from
      // the second frame on, so the steady state neither copies nor allocates.
      std::swap(out.MutablePixels(), chosen->pixels);
      out.MarkChanged();
      chosen->state = SlotState::Free;
      // Unlocked first, so the woken worker does not run straight into a held mutex.
      lock.unlock();
      wake_.notify_all();
      return true;
    }
    // Holds the last picture for its full duration: at 25 frames per second a last frame at 9.96
    // ends at 10.0.
    return !(ended_ && !anyReady && seconds >= endTime_);
  }

  // Only leaves a request; the worker does the seek, as it alone uses the FFmpeg contexts.
  void Rewind() override {
    {
      std::lock_guard lock(mutex_);
      ++generation_;
      rewind_ = true;
      ended_ = false;
      endTime_ = 0;
      // A Decoding slot is left alone because the worker is writing to it; the generation check
      // frees it afterwards.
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

  // FFmpeg polls this during blocking input, and a nonzero result aborts the operation. Without it
  // the destructor's join could wait for a slow network read.
  static int Interrupt(void* self) { return static_cast<FfmpegVideoSource*>(self)->stop_flag_.load() ? 1 : 0; }

  void Fail(const std::string& why) {
    std::lock_guard lock(mutex_);
    // The substitute text keeps Error() from being empty after a failure.
    error_ = why.empty() ? "the video cannot be read" : why;
  }

  FormatPtr OpenInput(std::string& why) {
    // Allocated by hand so that the interrupt callback is already in place while the input is
    // being opened.
    AVFormatContext* raw = avformat_alloc_context();
    raw->interrupt_callback.callback = &FfmpegVideoSource::Interrupt;
    raw->interrupt_callback.opaque = this;
    std::string path = url_;
    if (path.starts_with("file://")) path = path.substr(7);
    AVDictionary* opts = nullptr;
    // In microseconds, so 15 seconds.
    av_dict_set(&opts, "rw_timeout", "15000000", 0);
    const int opened = avformat_open_input(&raw, path.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    // avformat_open_input frees the context itself on failure, so raw must not be closed here.
    if (opened < 0) {
      why = "cannot open " + url_ + ": " + AvError(opened);
      return nullptr;
    }
    // Owned from here on, so the error return below closes the input.
    FormatPtr format(raw);
    if (const int found = avformat_find_stream_info(raw, nullptr); found < 0) {
      why = "cannot read " + url_ + ": " + AvError(found);
      return nullptr;
    }
    return format;
  }

  static CodecPtr OpenDecoder(const AVStream& stream, int threads, std::string& why) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) {
      why = std::string("no decoder for ") + avcodec_get_name(stream.codecpar->codec_id);
      return nullptr;
    }
    CodecPtr context(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(context.get(), stream.codecpar);
    // Must be set before avcodec_open2, which sets up the decoder's threads.
    context->thread_count = threads;
    if (const int opened = avcodec_open2(context.get(), codec, nullptr); opened < 0) {
      why = std::string("cannot open the ") + codec->name + " decoder: " + AvError(opened);
      return nullptr;
    }
    return context;
  }

  // The whole sound track as one clip (mono or stereo floats); null without one.
  std::shared_ptr<const AudioClip> DecodeSound() {
    std::string why;
    // Opened a second time, so reading the sound to its end does not move the video's read
    // position. Failures here only give null: the video then plays without sound.
    FormatPtr format = OpenInput(why);
    if (!format) return nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return nullptr;
    CodecPtr decoder = OpenDecoder(*format->streams[index], 1, why);
    if (!decoder) return nullptr;
    const int channels = std::clamp(decoder->ch_layout.nb_channels, 1, 2);
    const int rate = decoder->sample_rate;
    if (rate <= 0) return nullptr;
    // Caps the memory for sound: 10 seconds at 48000 Hz in stereo allow 960000 floats. Being a
    // multiple of the channel count, it cannot cut a sample pair in half.
    const size_t limit = static_cast<size_t>(options_.maxSoundSeconds * rate) * static_cast<size_t>(channels);
    std::vector<float> samples;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    // One packet may yield several frames, so this takes them until the decoder asks for more
    // input.
    auto drain = [&] {
      while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
        // A frame may have fewer channels than the decoder announced; its last channel is then
        // repeated.
        const int have = std::max(1, frame->ch_layout.nb_channels);
        const auto fmt = static_cast<AVSampleFormat>(frame->format);
        for (int i = 0; i < frame->nb_samples && samples.size() < limit; ++i)
          for (int c = 0; c < channels; ++c) samples.push_back(SampleAt(*frame, fmt, std::min(c, have - 1), i, have));
        av_frame_unref(frame.get());
      }
    };
    while (!stop_flag_ && av_read_frame(format.get(), packet.get()) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
      av_packet_unref(packet.get());
    }
    // A null packet makes the decoder give out the frames it still holds back.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    if (samples.empty()) return nullptr;
    return std::make_shared<AudioClip>(url_, rate, channels, std::move(samples));
  }

  // The worker's whole life: a failure during setup goes to Fail and ends the thread, after which
  // each round of the loop decodes at most one frame until stop_ is set.
  void Run() {
    std::string why;
    FormatPtr format = OpenInput(why);
    if (!format) return Fail(why);
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return Fail(url_ + " has no video stream");
    AVStream* stream = format->streams[index];
    CodecPtr decoder = OpenDecoder(*stream, 2, why);
    if (!decoder) return Fail(why);
    if (decoder->width <= 0 || decoder->height <= 0) return Fail(url_ + " has no picture size");

    const AVRational rate = av_guess_frame_rate(format.get(), stream, nullptr);
    const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    int w = decoder->width, h = decoder->height;
    if (w > options_.maxWidth) {
      // Keeps the proportions, rounded down to an even height: 1920 by 818 with a maxWidth of 1280
      // gives 545, then 544. The product is taken in 64 bits so it cannot overflow.
      h = std::max(2, static_cast<int>(static_cast<int64_t>(h) * options_.maxWidth / w) & ~1);
      w = options_.maxWidth;
    }
    SwsContext* scaler = nullptr;
    const double timeBase = av_q2d(stream->time_base);
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;

    // Finished before the first frame is stored, so Sound() is final by the time Ready() is true.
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
        // After the end only a stop or a rewind wakes the worker, even with slots free; otherwise
        // it would keep asking a drained decoder for frames.
        wake_.wait(lock, [&] {
          if (stop_ || rewind_) return true;
          if (ended_) return false;
          return std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.state == SlotState::Free; });
        });
        if (stop_) break;
        if (rewind_) {
          rewind_ = false;
          // The seek may block on input, so it runs without the lock and FrameAt is not held up.
          lock.unlock();
          av_seek_frame(format.get(), index, start, AVSEEK_FLAG_BACKWARD);
          // Drops frames from before the seek and ends the drained state, without which the
          // decoder would refuse new packets.
          avcodec_flush_buffers(decoder.get());
          flushing = false;
          counted = 0;
          continue;
        }
        // One is sure to be found: the wait ended with a slot free, and only this thread takes
        // slots out of Free.
        for (Slot& s : slots_)
          if (s.state == SlotState::Free) {
            slot = &s;
            break;
          }
        slot->state = SlotState::Decoding;
        // Noted under the same lock that claims the slot, so a later Rewind is sure to show as a
        // difference.
        generation = generation_;
      }

      // The next frame: packets in until the decoder gives one out.
      int got = avcodec_receive_frame(decoder.get(), frame.get());
      while (got == AVERROR(EAGAIN) && !stop_flag_) {
        if (flushing) break;
        const int read = av_read_frame(format.get(), packet.get());
        // The end of the file and a read error are treated alike: the decoder is drained of its
        // remaining frames.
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
        // No frame came, so the slot goes back. After a Rewind in the meantime the end belongs to
        // the old pass and must not set ended_ again.
        std::lock_guard lock(mutex_);
        slot->state = SlotState::Free;
        if (generation == generation_ && !rewind_) {
          if (!ready_) error_ = url_ + " has no frames";
          ended_ = true;
        }
        continue;
      }

      const int64_t stamp = frame->best_effort_timestamp;
      // Times count from the stream's start: with a time base of 1/90000 and a start of 9000,
      // stamp 99000 is 1.0 second. Without a stamp the frame count serves, so frame 50 at 25 per
      // second is 2.0.
      const double pts = stamp == AV_NOPTS_VALUE ? static_cast<double>(counted) / fps : static_cast<double>(stamp - start) * timeBase;
      ++counted;
      // Rebuilt only when the decoded size or format changes mid-stream; the output stays w by h,
      // so the buffers keep fitting.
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
        // Checked under the same lock that publishes the slot, so a Rewind cannot slip in between
        // and leave an old frame Ready.
        if (generation != generation_) {
          slot->state = SlotState::Free;
          continue;
        }
        // A frame stamped before the stream's start is shown at 0.
        slot->pts = std::max(0.0, pts);
        slot->state = SlotState::Ready;
        endTime_ = std::max(endTime_, slot->pts + 1.0 / fps);
      }
      ready_ = true;
    }
    // A raw pointer, freed by hand; the early returns above all come before it is created.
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
  std::thread worker_;
};

}  // namespace

// Returns before the input has been opened, so a bad address shows up later through Error() and
// not as a null result.
std::unique_ptr<VideoSource> FfmpegVideoSourceFactory::Open(const std::string& url) {
  static std::once_flag network;
  // These settings are global to the process, so they are made once however many videos are
  // opened.
  std::call_once(network, [] {
    avformat_network_init();
    // What goes wrong reaches the player through Error(); the library stays quiet.
    av_log_set_level(AV_LOG_FATAL);
  });
  return std::make_unique<FfmpegVideoSource>(url, options_);
}

}  // namespace Terrace
