// The screen-shape bucket: a screen size reduced to a simple ratio r (width / height as
// k / n with the smallest n that brings it within two decimals of a whole number), then
// the bucket of picture sets drawn for that shape. Pure functions, no state; used by the
// voting and portal image slots to choose one file of a screen set.
#pragma once

#include <string_view>

namespace Terrace {

enum class ScreenBucket { IphoneX, Iphone6p7p, Iphone67, Iphone5, Iphone4, Ipad, Android };

// r for a screen in pixels: 1080 x 1920 gives 0.5625 (9/16), 1536 x 2048 gives 0.75.
// A size that is zero or negative gives 0.
float ScreenShape(int width, int height);

// Tested in order: r <= 0.5 iphonex; <= 0.5624 iphone6p7p; <= 0.5626 iphone67;
// 0.563 < r <= 0.6 iphone5; <= 0.7 iphone4; > 0.7 ipad; anything else (the narrow
// band 0.5626 .. 0.563) android.
ScreenBucket BucketOfShape(float shape);

// The file stem of a bucket: "iphonex", "iphone6p7p", "iphone67", "iphone5", "iphone4",
// "ipad", "android".
std::string_view BucketStem(ScreenBucket bucket);

}  // namespace Terrace
