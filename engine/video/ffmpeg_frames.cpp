/*
 * Reads a video file one frame at a time on the caller's thread, as packed RGB. Opening checks the
 * file, picks a video stream and prepares its decoder in a State, which the returned reader then
 * owns. Each Read pulls the next frame, feeding packets only when the decoder asks for them, and
 * Rewind takes the same State back to the start.
 */
#include "engine/video/ffmpeg_frames.h"

#include <sys/stat.h>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace Terrace {

namespace {

// Owns the FFmpeg handles. The free functions accept null, so an open that returns early with an
// error releases just what it had made.
struct State {
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  // In the stream's own time base, as av_seek_frame expects when given a stream index.
  int64_t start = 0;
  double fps = 30;
  uint64_t maxPixels = 0;
  // Set once the decoder has been sent its end-of-input packet; no more packets are read until
  // Rewind clears it.
  bool flushing = false;

  ~State() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
  }
};

std::string AvText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class FfmpegVideoFrames final : public VideoFrames {
 public:
  explicit FfmpegVideoFrames(std::unique_ptr<State> state) : state_(std::move(state)) {}
  bool Read(int& width, int& height, std::vector<uint8_t>& rgb) override;
  bool Rewind() override;
  double FramesPerSecond() const override { return state_->fps; }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace

Result<std::unique_ptr<VideoFrames>> OpenFfmpegVideoFrames(const std::string& path, uint64_t maxPixels) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return Error{"not a video file: " + path};
  auto s = std::make_unique<State>();
  s->maxPixels = maxPixels;
  AVDictionary* opts = nullptr;
  // Together with the "file:" prefix this keeps a path with a colon from being taken as another
  // protocol, and holds for inputs the file itself names.
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  const int opened = avformat_open_input(&s->format, ("file:" + path).c_str(), nullptr, &opts);
  av_dict_free(&opts);
  if (opened < 0) return Error{"cannot open " + path + ": " + AvText(opened)};
  if (const int found = avformat_find_stream_info(s->format, nullptr); found < 0)
    return Error{"cannot read " + path + ": " + AvText(found)};
  s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s->stream < 0) return Error{path + " has no video stream"};
  AVStream* stream = s->format->streams[s->stream];
  const AVCodecParameters& par = *stream->codecpar;
  // Widened before multiplying, since the product of two ints could overflow.
  if (par.width <= 0 || par.height <= 0 ||
      static_cast<uint64_t>(par.width) * static_cast<uint64_t>(par.height) > maxPixels)
    return Error{path + ": " + std::to_string(par.width) + "x" + std::to_string(par.height) +
                 " is not a frame size within " + std::to_string(maxPixels) + " pixels"};
  const AVCodec* codec = avcodec_find_decoder(par.codec_id);
  if (!codec) return Error{std::string("no decoder for ") + avcodec_get_name(par.codec_id)};
  s->decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(s->decoder, &par);
  s->decoder->thread_count = 2;
  s->decoder->max_pixels = static_cast<int64_t>(std::min<uint64_t>(maxPixels, INT32_MAX));
  if (const int ok = avcodec_open2(s->decoder, codec, nullptr); ok < 0)
    return Error{std::string("cannot open the ") + codec->name + " decoder: " + AvText(ok)};
  const AVRational rate = av_guess_frame_rate(s->format, stream, nullptr);
  const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
  // 24000/1001 is kept as about 23.976; an unknown rate, or one outside 1 to 1000, becomes 30.
  s->fps = fps > 1 && fps < 1000 ? fps : 30;
  s->start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  return std::unique_ptr<VideoFrames>(std::make_unique<FfmpegVideoFrames>(std::move(s)));
}

bool FfmpegVideoFrames::Rewind() {
  State& s = *state_;
  if (av_seek_frame(s.format, s.stream, s.start, AVSEEK_FLAG_BACKWARD) < 0) return false;
  // Drops frames held from the old position and lets a drained decoder take packets again. It
  // follows the seek, so a failed seek leaves the decoder as it was.
  avcodec_flush_buffers(s.decoder);
  s.flushing = false;
  return true;
}

bool FfmpegVideoFrames::Read(int& width, int& height, std::vector<uint8_t>& rgb) {
  State& s = *state_;
  // Ask before feeding: one packet may yield several frames, and some may still be waiting from
  // the last call.
  int got = avcodec_receive_frame(s.decoder, s.frame);
  while (got == AVERROR(EAGAIN) && !s.flushing) {
    if (av_read_frame(s.format, s.packet) < 0) {
      // A null packet makes the decoder hand out the frames it was holding back for reordering.
      avcodec_send_packet(s.decoder, nullptr);
      s.flushing = true;
    } else {
      if (s.packet->stream_index == s.stream) avcodec_send_packet(s.decoder, s.packet);
      av_packet_unref(s.packet);
    }
    got = avcodec_receive_frame(s.decoder, s.frame);
  }
  if (got < 0) return false;
  const int w = s.frame->width, h = s.frame->height;
  // Checked again for each frame because the size can change mid-stream.
  if (w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > s.maxPixels) {
    av_frame_unref(s.frame);
    return false;
  }
  // The context is rebuilt only when size or format changes. Source and target sizes match, so
  // only the pixel format is converted.
  s.scaler = sws_getCachedContext(s.scaler, w, h, static_cast<AVPixelFormat>(s.frame->format), w, h, AV_PIX_FMT_RGB24,
                                  SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s.scaler) {
    av_frame_unref(s.frame);
    return false;
  }
  // Rows are packed without padding: 1920x1080 takes 5760 bytes a row, 6220800 in all. Up to here
  // a false return has left the caller's outputs untouched.
  rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
  int strides[4] = {w * 3, 0, 0, 0};
  sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, h, planes, strides);
  av_frame_unref(s.frame);
  width = w;
  height = h;
  return true;
}

}  // namespace Terrace
