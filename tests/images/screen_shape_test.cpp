// The screen-shape bucket: a screen size reduces to k / n with the smallest n that puts
// width / height * n within two decimals of a whole number, and r picks the file stem.
#include <gtest/gtest.h>

#include "common/images/screen_shape.h"

using namespace Terrace;

namespace {

struct ShapeCase {
  int width, height;
  int k, n;  // the expected shape r = k / n
  const char* stem;
};

const ShapeCase kShapes[] = {
    {1080, 1920, 9, 16, "iphone67"},   // 0.5625
    {1125, 2436, 6, 13, "iphonex"},    // 0.4615: at most 0.5
    {1536, 2048, 3, 4, "ipad"},        // 0.75
    {720, 1280, 9, 16, "iphone67"},
    {1242, 2208, 9, 16, "iphone67"},
    {750, 1334, 9, 16, "iphone67"},    // 0.5622 is within two decimals of 9/16 at n = 16
    {1080, 2160, 1, 2, "iphonex"},     // exactly 0.5: the first bucket still
    {1440, 2960, 18, 37, "iphonex"},
    {1100, 2000, 11, 20, "iphone6p7p"},
    {760, 1350, 76, 135, "android"},   // 0.56296, the narrow band between the iphone buckets
    {640, 1136, 40, 71, "iphone5"},    // 0.5634
    {600, 1000, 3, 5, "iphone5"},      // exactly 0.6
    {640, 960, 2, 3, "iphone4"},
    {700, 1000, 7, 10, "iphone4"},     // exactly 0.7
    {768, 1024, 3, 4, "ipad"},
    {2048, 2732, 3, 4, "ipad"},        // 0.7496 rounds to 3 at n = 4
    {1920, 1080, 16, 9, "ipad"},       // landscape
};

TEST(ScreenShape, SizesReduceToTheirShapeAndBucket) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const float r = ScreenShape(c.width, c.height);
    EXPECT_FLOAT_EQ(r, static_cast<float>(c.k) / static_cast<float>(c.n));
    EXPECT_EQ(BucketStem(BucketOfShape(r)), c.stem);
  }
}

TEST(ScreenShape, BucketEdges) {
  struct Edge {
    float r;
    const char* stem;
  };
  const Edge edges[] = {
      {0.0f, "iphonex"},   {0.5f, "iphonex"},      {0.5001f, "iphone6p7p"}, {0.5624f, "iphone6p7p"},
      {0.5625f, "iphone67"}, {0.5626f, "iphone67"}, {0.5628f, "android"},    {0.563f, "android"},
      {0.5631f, "iphone5"}, {0.6f, "iphone5"},      {0.65f, "iphone4"},      {0.7f, "iphone4"},
      {0.7001f, "ipad"},   {2.0f, "ipad"},
  };
  for (const Edge& e : edges) EXPECT_EQ(BucketStem(BucketOfShape(e.r)), e.stem) << e.r;
}

TEST(ScreenShape, NoSizeGivesZeroWithoutHanging) {
  EXPECT_EQ(ScreenShape(0, 0), 0.0f);
  EXPECT_EQ(ScreenShape(-5, 100), 0.0f);
  EXPECT_EQ(ScreenShape(100, 0), 0.0f);
  EXPECT_EQ(BucketStem(BucketOfShape(ScreenShape(0, 0))), "iphonex");
  // A very uneven size ends at once: 1 / 100000 is within two decimals of 0.
  EXPECT_EQ(ScreenShape(1, 100000), 0.0f);
}

}  // namespace
