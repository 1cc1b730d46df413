// terrace-facevideo PHOTO OUTDIR: writes OUTDIR/face.avi (Motion JPEG, 480x640, 30 fps)
// and OUTDIR/face_truth.txt from the face photograph.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "apps/facevideo/face_video.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: terrace-facevideo PHOTO OUTDIR\n");
    return 2;
  }
  const cv::Mat photo = cv::imread(argv[1], cv::IMREAD_COLOR);
  if (photo.empty()) {
    std::fprintf(stderr, "terrace-facevideo: cannot read the photograph %s (./dev setup fetches it)\n", argv[1]);
    return 1;
  }
  const std::filesystem::path out = argv[2];
  std::filesystem::create_directories(out);
  const std::string video = (out / "face.avi").string();
  const std::string partial = (out / "face.part.avi").string();
  cv::VideoWriter writer(partial, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                         FaceVideo::kFramesPerSecond, cv::Size(FaceVideo::kWidth, FaceVideo::kHeight),
                         {cv::VIDEOWRITER_PROP_QUALITY, 95});
  if (!writer.isOpened()) {
    std::fprintf(stderr, "terrace-facevideo: cannot write %s\n", partial.c_str());
    return 1;
  }
  // A warm grey wall, lighter at the top, as behind a selfie.
  cv::Mat backdrop(FaceVideo::kHeight, FaceVideo::kWidth, CV_8UC3);
  for (int y = 0; y < backdrop.rows; ++y)
    backdrop.row(y).setTo(cv::Scalar(150 - y / 10, 160 - y / 10, 172 - y / 12));
  // A camera's sensor noise (fixed seed: the video is the same on every build), so that
  // a still face is not the same picture twice.
  cv::RNG rng(13);
  cv::Mat frame, noise(backdrop.size(), CV_16SC3), noisy;
  for (int i = 0; i < FaceVideo::kFrameCount; ++i) {
    backdrop.copyTo(frame);
    const FaceVideo::Placement p = FaceVideo::PlacementOf(i);
    if (p.visible) {
      const FaceVideo::Point a = FaceVideo::PhotoAnchor();
      const double c = std::cos(p.angle) * p.scale, s = std::sin(p.angle) * p.scale;
      const cv::Matx23d m(c, -s, p.centreX - c * a.x + s * a.y, s, c, p.centreY - s * a.x - c * a.y);
      cv::warpAffine(photo, frame, m, frame.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    }
    rng.fill(noise, cv::RNG::NORMAL, 0, 4);
    frame.convertTo(noisy, CV_16SC3);
    noisy += noise;
    noisy.convertTo(frame, CV_8UC3);
    writer.write(frame);
  }
  writer.release();
  std::filesystem::rename(partial, video);
  std::ofstream((out / "face_truth.txt").string()) << FaceVideo::TruthText();
  std::printf("terrace-facevideo: %d frames in %s\n", FaceVideo::kFrameCount, video.c_str());
  return 0;
}
