/*
 * Opens a webcam, a video or a still picture and serves it through one Read call that fills a
 * frame owned by the caller. OpenCamera chooses between the webcam and file openers, which return
 * an Error when the input cannot be opened and otherwise wrap it in a source. The sources hand
 * their picture to StoreFrame, which converts it to RGB and advances the frame's index. Files are
 * decoded on the caller's thread, while a webcam is read on its own thread and shares its latest
 * picture under a mutex.
 */
#include "platform/camera/camera_source.h"

#include <atomic>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace Terrace {

namespace {

// Copies a BGR picture into the frame's RGB buffer (reallocating only on a size change).
void StoreFrame(const cv::Mat& bgr, CameraFrame& frame) {
  frame.width = bgr.cols;
  frame.height = bgr.rows;
  frame.rgb.resize(static_cast<size_t>(bgr.cols) * static_cast<size_t>(bgr.rows) * 3);
  // A header over the frame's own bytes: size and type already match what cvtColor produces, so it
  // writes straight into frame.rgb. With any mismatch it would allocate elsewhere and leave the
  // buffer untouched.
  cv::Mat out(bgr.rows, bgr.cols, CV_8UC3, frame.rgb.data());
  if (bgr.channels() == 1)
    cv::cvtColor(bgr, out, cv::COLOR_GRAY2RGB);
  else if (bgr.channels() == 4)
    cv::cvtColor(bgr, out, cv::COLOR_BGRA2RGB);
  else
    cv::cvtColor(bgr, out, cv::COLOR_BGR2RGB);
  // Starts at -1, so the first stored picture is 0; readers compare indexes to tell a new picture
  // from one they have seen.
  ++frame.index;
}

class PictureSource final : public CameraSource {
 public:
  PictureSource(cv::Mat picture, std::string name) : picture_(std::move(picture)), name_(std::move(name)) {}
  bool Read(CameraFrame& frame) override {
    StoreFrame(picture_, frame);
    return true;
  }
  double FramesPerSecond() const override { return 30; }
  std::string Name() const override { return name_; }

 private:
  cv::Mat picture_;
  std::string name_;
};

class VideoSource final : public CameraSource {
 public:
  VideoSource(cv::VideoCapture capture, std::string name, CameraLoop loop)
      : capture_(std::move(capture)), name_(std::move(name)), loop_(loop) {
    const double fps = capture_.get(cv::CAP_PROP_FPS);
    // Containers without a usable rate often report 0, which would break a division by the rate;
    // values outside 1 to 1000 become 30.
    fps_ = fps > 1 && fps < 1000 ? fps : 30;
  }
  bool Read(CameraFrame& frame) override {
    if (!capture_.read(scratch_) || scratch_.empty()) {
      if (loop_ == CameraLoop::Once) return false;
      // Rewinds and tries once more; a second failure ends the read, so a file that yields no
      // frames cannot loop forever. The frame's index keeps counting across the rewind.
      capture_.set(cv::CAP_PROP_POS_FRAMES, 0);
      if (!capture_.read(scratch_) || scratch_.empty()) return false;
    }
    StoreFrame(scratch_, frame);
    return true;
  }
  double FramesPerSecond() const override { return fps_; }
  std::string Name() const override { return name_; }

 private:
  cv::VideoCapture capture_;
  cv::Mat scratch_;
  std::string name_;
  CameraLoop loop_;
  double fps_ = 30;
};

// A device blocks until its next frame; a thread of its own keeps the latest one.
class WebcamSource final : public CameraSource {
 public:
  WebcamSource(cv::VideoCapture capture, int index) : capture_(std::move(capture)), index_(index) {
    const double fps = capture_.get(cv::CAP_PROP_FPS);
    fps_ = fps > 1 && fps < 1000 ? fps : 30;
    // Started last, since from here on capture_ belongs to the thread and the rate could no longer
    // be read without a race.
    thread_ = std::thread([this] { Grab(); });
  }
  ~WebcamSource() override {
    stop_ = true;
    // Waits for the read in progress to return; the members the thread uses must outlive it.
    thread_.join();
  }
  bool Read(CameraFrame& frame) override {
    std::lock_guard lock(mutex_);
    if (failed_ && latest_.empty()) return false;
    if (latest_.empty()) return frame.index >= 0;  // nothing yet: keep the old frame
    StoreFrame(latest_, frame);
    return true;
  }
  double FramesPerSecond() const override { return fps_; }
  std::string Name() const override { return "/dev/video" + std::to_string(index_); }

 private:
  void Grab() {
    cv::Mat grabbed;
    while (!stop_) {
      // Reads without the lock, so a caller of Read waits at most for a copy and not for the
      // device.
      if (!capture_.read(grabbed) || grabbed.empty()) {
        std::lock_guard lock(mutex_);
        failed_ = true;
        return;
      }
      std::lock_guard lock(mutex_);
      // A deep copy, because the next read may overwrite the pixels of grabbed while Read is
      // converting latest_.
      grabbed.copyTo(latest_);
    }
  }

  cv::VideoCapture capture_;
  int index_;
  double fps_ = 30;
  std::mutex mutex_;
  cv::Mat latest_;
  bool failed_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<CameraSource>> OpenCameraFile(const std::string& path, CameraLoop loop) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return Error{"camera file not found: " + path};
  const std::string ext = std::filesystem::path(path).extension().string();
  if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".PNG" || ext == ".JPG") {
    cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
    if (picture.empty()) return Error{"camera file is not a picture OpenCV reads: " + path};
    return std::unique_ptr<CameraSource>(std::make_unique<PictureSource>(std::move(picture), path));
  }
  cv::VideoCapture capture(path, cv::CAP_FFMPEG);
  if (!capture.isOpened()) return Error{"camera file is not a video FFmpeg reads: " + path};
  return std::unique_ptr<CameraSource>(std::make_unique<VideoSource>(std::move(capture), path, loop));
}

Result<std::unique_ptr<CameraSource>> OpenWebcam(int index) {
  cv::VideoCapture capture(index, cv::CAP_V4L2);
  if (!capture.isOpened()) return Error{"no camera at /dev/video" + std::to_string(index)};
  // Only a request that the driver may round or refuse; StoreFrame takes the real size from each
  // picture.
  capture.set(cv::CAP_PROP_FRAME_WIDTH, 640);
  capture.set(cv::CAP_PROP_FRAME_HEIGHT, 480);
  return std::unique_ptr<CameraSource>(std::make_unique<WebcamSource>(std::move(capture), index));
}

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
