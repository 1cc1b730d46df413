/*
 * Turns RGB pictures into a video file: libswscale converts each one to planar 4:2:0, libavcodec
 * compresses it and libavformat writes the packets. The factory function at the end hands out a
 * writer only once Open has succeeded, so Write and Finish rely on what Open set up. Both push
 * through Send, which moves finished packets into the file. Pictures go in display order, then
 * Finish is called once.
 */
#include "engine/video/ffmpeg_frames.h"
#include "engine/video/video_writer.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace Terrace {

namespace {

std::string AvWhy(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class FfmpegVideoWriter final : public VideoWriter {
 public:
  // Also runs after an Open that stopped half-way: the FFmpeg free calls accept null, and pb is
  // closed only if avio_open succeeded. That comes before format_ is freed, since pb lives in it;
  // stream_ goes with format_.
  ~FfmpegVideoWriter() override {
    sws_freeContext(scaler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    if (format_) {
      if (opened_) avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
  }

  std::string Open(const std::string& path, int width, int height, double fps) {
    // 4:2:0 keeps one colour sample per 2x2 pixels: 640x360 passes, 641x360 is refused.
    if (width <= 0 || height <= 0 || width % 2 || height % 2) return "frames must have an even, positive size";
    width_ = width;
    height_ = height;
    const bool avi = path.size() >= 4 && path.compare(path.size() - 4, 4, ".avi") == 0;
    if (avformat_alloc_output_context2(&format_, nullptr, avi ? "avi" : "mp4", path.c_str()) < 0 || !format_)
      return "no container for " + path;
    const AVCodec* codec = avcodec_find_encoder(avi ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG4);
    if (!codec) return "no encoder for " + path;
    AVStream* stream = avformat_new_stream(format_, nullptr);
    codec_ = avcodec_alloc_context3(codec);
    if (!stream || !codec_) return "cannot set up the encoder";
    // Whole frames per second: 29.97 becomes 30, 0.2 becomes 1, and zero or less becomes 30.
    const int rate = std::max(1, static_cast<int>(std::lround(fps > 0 ? fps : 30)));
    codec_->width = width;
    codec_->height = height;
    codec_->time_base = AVRational{1, rate};
    codec_->framerate = AVRational{rate, 1};
    codec_->pix_fmt = avi ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    // A fixed quantiser (about JPEG quality 90): a designer's check, not a small file.
    codec_->flags |= AV_CODEC_FLAG_QSCALE;
    codec_->global_quality = FF_QP2LAMBDA * 3;
    // Has to be set before avcodec_open2, which then puts the codec headers into extradata for the
    // container.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int r = avcodec_open2(codec_, codec, nullptr); r < 0) return "cannot open the encoder: " + AvWhy(r);
    // After avcodec_open2, so that the extradata is copied too.
    avcodec_parameters_from_context(stream->codecpar, codec_);
    stream->time_base = codec_->time_base;
    stream_ = stream;
    if (const int r = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE); r < 0)
      return "cannot write " + path + ": " + AvWhy(r);
    opened_ = true;
    if (const int r = avformat_write_header(format_, nullptr); r < 0) return "cannot write " + path + ": " + AvWhy(r);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    frame_->format = codec_->pix_fmt;
    frame_->width = width;
    frame_->height = height;
    if (av_frame_get_buffer(frame_, 0) < 0) return "cannot hold a frame";
    scaler_ = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, codec_->pix_fmt, SWS_BICUBIC, nullptr,
                             nullptr, nullptr);
    if (!scaler_) return "cannot convert the frames";
    return {};
  }

  Status Write(const uint8_t* rgb) override {
    // The encoder may still hold a reference to the previous picture's buffer, which must not be
    // overwritten.
    if (av_frame_make_writable(frame_) < 0) return Error{"cannot write a frame"};
    const uint8_t* planes[4] = {rgb, nullptr, nullptr, nullptr};
    // Rows come without padding: at width 640 each starts 1920 bytes after the last.
    const int strides[4] = {width_ * 3, 0, 0, 0};
    sws_scale(scaler_, planes, strides, 0, height_, frame_->data, frame_->linesize);
    frame_->pts = next_++;
    return Send(frame_);
  }

  Status Finish() override {
    // A null frame starts draining, so packets still held in the encoder reach the file before the
    // trailer.
    if (Status flushed = Send(nullptr); !flushed) return flushed;
    if (const int r = av_write_trailer(format_); r < 0) return Error{"cannot finish the video: " + AvWhy(r)};
    avio_closep(&format_->pb);
    opened_ = false;
    return {};
  }

 private:
  Status Send(AVFrame* frame) {
    if (const int r = avcodec_send_frame(codec_, frame); r < 0) return Error{"cannot encode a frame: " + AvWhy(r)};
    // A frame may yield no packet or several. EAGAIN asks for more input and EOF ends draining;
    // both are success.
    for (;;) {
      const int r = avcodec_receive_packet(codec_, packet_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
      if (r < 0) return Error{"cannot encode a frame: " + AvWhy(r)};
      // avformat_write_header may have changed the stream's time base: pts 2 at 1/30 becomes 1024
      // at 1/15360.
      av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      if (const int w = av_interleaved_write_frame(format_, packet_); w < 0) return Error{"cannot write a frame: " + AvWhy(w)};
    }
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int width_ = 0, height_ = 0;
  int64_t next_ = 0;
  bool opened_ = false;
};

}  // namespace

Result<std::unique_ptr<VideoWriter>> OpenFfmpegVideoWriter(const std::string& path, int width, int height, double fps) {
  auto writer = std::make_unique<FfmpegVideoWriter>();
  if (std::string why = writer->Open(path, width, height, fps); !why.empty()) return Error{why};
  return std::unique_ptr<VideoWriter>(std::move(writer));
}

}  // namespace Terrace
