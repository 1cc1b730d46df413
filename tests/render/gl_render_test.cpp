#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/light.h"
#include "tests/render/image_compare.h"
#include "tests/render/render_fixture.h"

namespace Terrace::Testing {
namespace {

using GlRender = GlSceneTest;

TEST_F(GlRender, ClearsToTheCameraBackground) {
  camera->backgroundColor = {0.2f, 0.4f, 0.6f, 1};
  auto frame = Frame();
  ASSERT_EQ(frame->Width(), 64);
  ASSERT_EQ(frame->Height(), 64);
  for (int y = 0; y < 64; y += 7)
    for (int x = 0; x < 64; x += 7) ASSERT_TRUE(Near(frame->GetPixel(x, y), {51, 102, 153, 255})) << x << "," << y;
}

}  // namespace
}  // namespace Terrace::Testing
