// The sample face video: the astronaut photograph moved, turned and scaled over a plain
// backdrop, with a stretch where no face is in view, and the true keypoints of every
// frame (marked once by hand on the photograph, then carried by each frame's transform).
// Used by terrace-facevideo at build time and by the tracking tests to read the truth.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace FaceVideo {

inline constexpr int kWidth = 480;
inline constexpr int kHeight = 640;
inline constexpr int kFramesPerSecond = 30;
inline constexpr int kFrameCount = 150;
// Frames [kStillBegin, kStillEnd) hold the face still; [kGoneBegin, kGoneEnd) show no face.
inline constexpr int kStillBegin = 0, kStillEnd = 45;
inline constexpr int kGoneBegin = 105, kGoneEnd = 115;

struct Point {
  float x = 0, y = 0;
};

// Where the photograph sits in one frame: frame = scale * R(angle) * (photo - anchor) + centre.
struct Placement {
  bool visible = true;
  float centreX = 0, centreY = 0, angle = 0 /* radians */, scale = 1;
  Point Apply(Point photo) const;
};

// The six keypoints of the photograph (detector order: right eye, left eye, nose tip,
// mouth centre, right ear, left ear) and the point the placement turns about.
const std::array<Point, 6>& PhotoKeypoints();
Point PhotoAnchor();

Placement PlacementOf(int frame);

struct TruthFrame {
  bool visible = false;
  std::array<Point, 6> keypoints{};
};
// The truth file: one line per frame, "index visible x0 y0 ... x5 y5".
std::string TruthText();
// Reads a truth file; empty on a bad file.
std::vector<TruthFrame> ReadTruth(const std::string& path);

}  // namespace FaceVideo
