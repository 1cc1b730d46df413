/*
 * Computes where the photograph lies in each frame of the clip, and writes and reads the table of
 * keypoints that follows from it. PlacementOf depends on the frame number alone, so whoever draws
 * a frame and TruthText, which carries the marked points through Apply, work from the same motion.
 * ReadTruth takes back the same layout and gives all the frames or none.
 */
#include "apps/facevideo/face_video.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace FaceVideo {

namespace {
constexpr float kPi = 3.14159265f;
}

// The anchor lands exactly on the centre. In the still part the nose tip (224, 126) has dx 0 and
// dy 6, so it goes to (240, 260 + 1.5 * 6) = (240, 269).
Point Placement::Apply(Point photo) const {
  const Point a = PhotoAnchor();
  const float dx = photo.x - a.x, dy = photo.y - a.y;
  const float c = std::cos(angle), s = std::sin(angle);
  return {centreX + scale * (c * dx - s * dy), centreY + scale * (s * dx + c * dy)};
}

const std::array<Point, 6>& PhotoKeypoints() {
  // Marked on the 512x512 photograph: pupils, nose tip, between the lips, and the face's
  // edge at the ears (hidden under the hair, so less sure: about 5 px).
  static const std::array<Point, 6> points{Point{202.5f, 101.5f}, Point{244.5f, 104.0f}, Point{224.0f, 126.0f},
                                           Point{222.5f, 145.0f}, Point{177.5f, 114.0f}, Point{272.0f, 121.0f}};
  return points;
}

Point PhotoAnchor() { return {224, 120}; }

Placement PlacementOf(int frame) {
  const float t = static_cast<float>(frame) / kFramesPerSecond;
  Placement p;
  if (frame < kStillEnd) {
    p = {true, 240, 260, 0, 1.5f};
  } else if (frame < kGoneBegin) {
    // Sways, nods, turns up to 15 degrees and comes closer and goes back.
    const float u = t - static_cast<float>(kStillEnd) / kFramesPerSecond;
    // Each sine is 0 at u = 0, so the motion starts from the still pose without a jump.
    p = {true, 240 + 60 * std::sin(2 * kPi * u / 2.0f), 260 + 30 * std::sin(2 * kPi * u / 1.5f),
         15 * kPi / 180 * std::sin(2 * kPi * u / 2.5f), 1.5f + 0.3f * std::sin(2 * kPi * u / 3.0f)};
  } else if (frame < kGoneEnd) {
    p.visible = false;
  } else {
    const float u = t - static_cast<float>(kGoneEnd) / kFramesPerSecond;
    p = {true, 260 - 20 * u, 300, 5 * kPi / 180, 1.3f};
  }
  return p;
}

std::string TruthText() {
  std::ostringstream out;
  for (int i = 0; i < kFrameCount; ++i) {
    const Placement p = PlacementOf(i);
    out << i << ' ' << (p.visible ? 1 : 0);
    for (const Point& k : PhotoKeypoints()) {
      const Point f = p.visible ? p.Apply(k) : Point{};
      out << ' ' << f.x << ' ' << f.y;
    }
    out << '\n';
  }
  return out.str();
}

std::vector<TruthFrame> ReadTruth(const std::string& path) {
  std::ifstream in(path);
  std::vector<TruthFrame> frames;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int index = 0, visible = 0;
    TruthFrame f;
    // The index must equal the number of frames read so far, so a gap, a repeat or a blank line
    // rejects the whole file.
    if (!(fields >> index >> visible) || index != static_cast<int>(frames.size())) return {};
    f.visible = visible != 0;
    for (Point& k : f.keypoints)
      if (!(fields >> k.x >> k.y)) return {};
    frames.push_back(f);
  }
  return frames;
}

}  // namespace FaceVideo
