#include "platform/camera/camera_source.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "engine/render/image_codec.h"
#include "engine/render/texture.h"
#include "engine/video/video_frames.h"

namespace Terrace {

namespace {

// RGBA (a decoded picture) into the frame's RGB buffer (reallocating only on a size change).
void StoreRgba(const std::vector<uint8_t>& rgba, int width, int height, CameraFrame& frame) {
  frame.width = width;
  frame.height = height;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  frame.rgb.resize(pixels * 3);
  for (size_t i = 0; i < pixels; ++i) {
    frame.rgb[i * 3] = rgba[i * 4];
    frame.rgb[i * 3 + 1] = rgba[i * 4 + 1];
    frame.rgb[i * 3 + 2] = rgba[i * 4 + 2];
  }
}

// A picture file: decoded on the first Read (the feed's worker, never the frame loop),
// then the same frame every time.
class PictureSource final : public CameraSource {
 public:
  explicit PictureSource(std::string path) : path_(std::move(path)) {}
  bool Read(CameraFrame& frame) override {
    if (!decoded_) {
      if (failed_) return false;
      std::ifstream in(path_, std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto picture = DecodeImage(bytes);
      if (!picture) {
        failed_ = true;
        return false;
      }
      decoded_ = std::move(picture).Value();
    }
    StoreRgba(decoded_->Pixels(), decoded_->Width(), decoded_->Height(), frame);
    ++frame.index;
    return true;
  }
  double FramesPerSecond() const override { return 30; }
  std::string Name() const override { return path_; }

 private:
  std::string path_;
  std::shared_ptr<Texture> decoded_;
  bool failed_ = false;
};

class VideoSource final : public CameraSource {
 public:
  VideoSource(std::unique_ptr<VideoFrames> reader, std::string name, CameraLoop loop)
      : reader_(std::move(reader)), name_(std::move(name)), loop_(loop) {}
  bool Read(CameraFrame& frame) override {
    int w = 0, h = 0;
    if (!reader_->Read(w, h, frame.rgb)) {
      if (loop_ == CameraLoop::Once || !reader_->Rewind() || !reader_->Read(w, h, frame.rgb)) return false;
    }
    frame.width = w;
    frame.height = h;
    ++frame.index;
    return true;
  }
  double FramesPerSecond() const override { return reader_->FramesPerSecond(); }
  std::string Name() const override { return name_; }

 private:
  std::unique_ptr<VideoFrames> reader_;
  std::string name_;
  CameraLoop loop_;
};

int Xioctl(int fd, unsigned long request, void* arg) {
  int r = 0;
  do r = ::ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// YUYV 4:2:2 (BT.601, studio range) into RGB.
void YuyvToRgb(const uint8_t* in, int width, int height, int stride, std::vector<uint8_t>& rgb) {
  rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = in + static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint8_t* out = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int x = 0; x + 1 < width; x += 2) {
      const int u = row[x * 2 + 1] - 128, v = row[x * 2 + 3] - 128;
      for (int k = 0; k < 2; ++k) {
        const int c = 298 * (row[(x + k) * 2] - 16);
        uint8_t* p = out + (x + k) * 3;
        p[0] = Clamp8((c + 409 * v + 128) >> 8);
        p[1] = Clamp8((c - 100 * u - 208 * v + 128) >> 8);
        p[2] = Clamp8((c + 516 * u + 128) >> 8);
      }
    }
  }
}

// A V4L2 device, streamed through memory-mapped buffers. A device blocks until its next
// frame; a thread of its own keeps the latest one (converted to RGB there).
class WebcamSource final : public CameraSource {
 public:
  static Result<std::unique_ptr<CameraSource>> Open(int index) {
    const std::string path = "/dev/video" + std::to_string(index);
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Error{"no camera at " + path};
    auto cam = std::unique_ptr<WebcamSource>(new WebcamSource(fd, index));
    if (std::string why = cam->Setup(); !why.empty()) return Error{path + ": " + why};
    cam->thread_ = std::thread([c = cam.get()] { c->Grab(); });
    return std::unique_ptr<CameraSource>(std::move(cam));
  }
  ~WebcamSource() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (streaming_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      Xioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    for (auto& b : buffers_)
      if (b.start != MAP_FAILED) ::munmap(b.start, b.length);
    ::close(fd_);
  }
  bool Read(CameraFrame& frame) override {
    std::lock_guard lock(mutex_);
    if (failed_ && latest_.empty()) return false;
    if (latest_.empty()) return frame.index >= 0;  // nothing yet: keep the old frame
    frame.width = width_;
    frame.height = height_;
    frame.rgb = latest_;
    ++frame.index;
    return true;
  }
  double FramesPerSecond() const override { return fps_; }
  std::string Name() const override { return "/dev/video" + std::to_string(index_); }

 private:
  struct Buffer {
    void* start = MAP_FAILED;
    size_t length = 0;
  };
  WebcamSource(int fd, int index) : fd_(fd), index_(index) {}

  std::string Setup() {
    v4l2_capability cap{};
    if (Xioctl(fd_, VIDIOC_QUERYCAP, &cap) < 0) return "not a V4L2 device";
    if (!(cap.capabilities & V4L2_CAP_VIDEO_CAPTURE) || !(cap.capabilities & V4L2_CAP_STREAMING))
      return "not a streaming capture device";
    // 640x480, as YUYV or else MJPEG (whatever the device gives back is what we read).
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = 640;
    fmt.fmt.pix.height = 480;
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (Xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0 || fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV) {
      fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
      if (Xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0) return "cannot set a 640x480 picture format";
    }
    format_ = fmt.fmt.pix.pixelformat;
    if (format_ != V4L2_PIX_FMT_YUYV && format_ != V4L2_PIX_FMT_MJPEG) return "gives neither YUYV nor MJPEG frames";
    width_ = static_cast<int>(fmt.fmt.pix.width);
    height_ = static_cast<int>(fmt.fmt.pix.height);
    stride_ = fmt.fmt.pix.bytesperline ? static_cast<int>(fmt.fmt.pix.bytesperline) : width_ * 2;
    if (width_ <= 0 || height_ <= 0 || width_ > 8192 || height_ > 8192) return "gives no usable frame size";
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(fd_, VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0) {
      const double fps = static_cast<double>(parm.parm.capture.timeperframe.denominator) /
                         parm.parm.capture.timeperframe.numerator;
      if (fps > 1 && fps < 1000) fps_ = fps;
    }
    v4l2_requestbuffers req{};
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (Xioctl(fd_, VIDIOC_REQBUFS, &req) < 0 || req.count < 2) return "cannot get capture buffers";
    buffers_.resize(req.count);
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      buf.index = i;
      if (Xioctl(fd_, VIDIOC_QUERYBUF, &buf) < 0) return "cannot query a capture buffer";
      buffers_[i].length = buf.length;
      buffers_[i].start = ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
      if (buffers_[i].start == MAP_FAILED) return "cannot map a capture buffer";
      if (Xioctl(fd_, VIDIOC_QBUF, &buf) < 0) return "cannot queue a capture buffer";
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(fd_, VIDIOC_STREAMON, &type) < 0) return "cannot start streaming";
    streaming_ = true;
    return {};
  }

  void Grab() {
    std::vector<uint8_t> rgb;
    int quiet = 0;  // tenths of a second without a frame
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        if (++quiet < 50) continue;  // five seconds without a frame: the device is gone
      }
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      if (ready <= 0 || Xioctl(fd_, VIDIOC_DQBUF, &buf) < 0) {
        if (ready > 0 && errno == EAGAIN) continue;
        std::lock_guard lock(mutex_);
        failed_ = true;
        return;
      }
      quiet = 0;
      bool ok = buf.index < buffers_.size();
      if (ok && format_ == V4L2_PIX_FMT_YUYV) {
        ok = buf.bytesused >= static_cast<uint32_t>(stride_ * height_);
        if (ok) YuyvToRgb(static_cast<const uint8_t*>(buffers_[buf.index].start), width_, height_, stride_, rgb);
      } else if (ok) {
        const auto* data = static_cast<const uint8_t*>(buffers_[buf.index].start);
        auto picture = DecodeImage(std::span<const uint8_t>(data, buf.bytesused));
        ok = picture && picture.Value()->Width() == width_ && picture.Value()->Height() == height_;
        if (ok) {
          CameraFrame scratch;
          StoreRgba(picture.Value()->Pixels(), width_, height_, scratch);
          rgb.swap(scratch.rgb);
        }
      }
      Xioctl(fd_, VIDIOC_QBUF, &buf);
      if (!ok) continue;  // a torn or corrupt frame: wait for the next one
      std::lock_guard lock(mutex_);
      latest_.swap(rgb);
    }
  }

  int fd_;
  int index_;
  uint32_t format_ = 0;
  int width_ = 0, height_ = 0, stride_ = 0;
  double fps_ = 30;
  std::vector<Buffer> buffers_;
  bool streaming_ = false;
  std::mutex mutex_;
  std::vector<uint8_t> latest_;  // guarded
  bool failed_ = false;          // guarded
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<CameraSource>> OpenCameraFile(const std::string& path, CameraLoop loop) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return Error{"camera file not found: " + path};
  // A picture by its first bytes (PNG, JPEG), else a video for FFmpeg.
  std::ifstream in(path, std::ios::binary);
  uint8_t head[16] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const auto got = static_cast<size_t>(std::max<std::streamsize>(0, in.gcount()));
  if (DetectImageFormat(std::span<const uint8_t>(head, got)) != ImageFormat::Unknown)
    return std::unique_ptr<CameraSource>(std::make_unique<PictureSource>(path));
  auto reader = OpenVideoFrames(path);
  if (!reader) return Error{"camera file is not a video FFmpeg reads: " + path + " (" + reader.ErrorText() + ")"};
  return std::unique_ptr<CameraSource>(std::make_unique<VideoSource>(std::move(reader).Value(), path, loop));
}

Result<std::unique_ptr<CameraSource>> OpenWebcam(int index) { return WebcamSource::Open(index); }

Result<std::unique_ptr<CameraSource>> OpenCamera(const std::string& setting, const std::string& fallbackFile) {
  if (setting.empty()) {
    std::error_code ec;
    if (std::filesystem::exists("/dev/video0", ec)) {
      auto webcam = OpenWebcam(0);
      // A device that exists but does not open still falls through to the file, if one is given.
      if (webcam.Ok() || fallbackFile.empty()) return webcam;
    }
    if (fallbackFile.empty()) return Error{"no camera: no /dev/video0 and no camera file (TERRACE_CAMERA)"};
    return OpenCameraFile(fallbackFile);
  }
  int index = -1;
  const auto [end, ec] = std::from_chars(setting.data(), setting.data() + setting.size(), index);
  // The whole text must be a number: "2" opens webcam 2, while "2.mp4" stops at the dot and "-1"
  // is negative, so both are taken as paths.
  if (ec == std::errc{} && end == setting.data() + setting.size() && index >= 0) return OpenWebcam(index);
  return OpenCameraFile(setting);
}

}  // namespace Terrace
