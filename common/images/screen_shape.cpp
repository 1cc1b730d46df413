/*
 * Reduces a screen size to a nearby simple fraction, then sorts that by thresholds into a picture
 * bucket, so that nearly equal shapes can share one file stem.
 */
#include "common/images/screen_shape.h"

#include <cmath>

namespace Terrace {

namespace {

// Round half to even, as the shape's reference rounding does (1.5 -> 2, 2.5 -> 2).
double RoundEven(double value) { return std::nearbyint(value); }

// Far beyond any real screen: k / n is exact once n reaches the reduced height.
constexpr int kMaxDenominator = 100000;

}  // namespace

float ScreenShape(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const float f = static_cast<float>(width) / static_cast<float>(height);
  for (int n = 1; n <= kMaxDenominator; ++n) {
    const double scaled = static_cast<double>(f * static_cast<float>(n));
    const double twoDecimals = RoundEven(scaled * 100.0) / 100.0;
    // True once f * n lies within about 0.005 of a whole number. 750 x 1334 is 0.5622, and n = 16
    // gives 8.9955, rounded to 9.00, so r becomes 9/16 = 0.5625 and the bucket Iphone67, where the
    // raw ratio would fall into Iphone6p7p.
    if (twoDecimals == RoundEven(scaled)) return static_cast<float>(twoDecimals) / static_cast<float>(n);
  }
  return f;
}

ScreenBucket BucketOfShape(float r) {
  // Also takes the 0 that ScreenShape gives for an invalid size. Landscape sizes end in Ipad, as
  // 1920 x 1080 gives about 1.78.
  if (r <= 0.5f) return ScreenBucket::IphoneX;
  if (r > 0.5f && r <= 0.5624f) return ScreenBucket::Iphone6p7p;
  if (r > 0.5624f && r <= 0.5626f) return ScreenBucket::Iphone67;
  if (r > 0.563f && r <= 0.6f) return ScreenBucket::Iphone5;
  if (r > 0.6f && r <= 0.7f) return ScreenBucket::Iphone4;
  if (r > 0.7f) return ScreenBucket::Ipad;
  return ScreenBucket::Android;
}

std::string_view BucketStem(ScreenBucket bucket) {
  switch (bucket) {
    case ScreenBucket::IphoneX: return "iphonex";
    case ScreenBucket::Iphone6p7p: return "iphone6p7p";
    case ScreenBucket::Iphone67: return "iphone67";
    case ScreenBucket::Iphone5: return "iphone5";
    case ScreenBucket::Iphone4: return "iphone4";
    case ScreenBucket::Ipad: return "ipad";
    case ScreenBucket::Android: return "android";
  }
  return "android";
}

}  // namespace Terrace
