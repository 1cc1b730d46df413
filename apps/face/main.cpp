// terrace-face: face tracking for a club's designer, on a video or a photo.
//
//   terrace-face track FILE [--json]
//       prints per frame the face box, the six keypoints, the 68 landmarks, the head pose
//       (yaw, pitch, roll in degrees) and the milliseconds each step took; --json prints
//       one JSON object a line.
//   terrace-face paint FILE --bundle B --design N -o OUT
//       draws design N (1 = the first mask button, in the bundle's order) of the team
//       bundle B on the face of every frame, as the camera screen does (the design
//       shaded by the skin's light, its rim faded), and writes OUT: a video (.mp4, .avi)
//       or, for .png and .jpg, the last frame.
//
// Exit codes: 0 done, 1 a file could not be read or written, 2 a bad command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/command_line.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/render/image_codec.h"
#include "engine/video/video_writer.h"
#include "platform/camera/camera_source.h"
#include "platform/face/camera_face_source.h"
#include "platform/face/face_mesh.h"
#include "platform/face/face_tracking.h"

using namespace Terrace;

namespace {

// Runs one of two commands over the frames of a video or photo and turns failures into a message
// on stderr and an exit code. main parses the arguments and hands over to Track or PaintFile; both
// read frames in order from one source and pass each to the tracker with a time taken from the
// frame's index. Track prints what was found. PaintFile first gets a texture through Design, then
// lets Paint change the frame's pixels in place, and sends the frame to a video writer or keeps
// the last one for a picture.
constexpr const char* kUsage =
    "usage: terrace-face track FILE [--json]\n"
    "       terrace-face paint FILE --bundle B --design N -o OUT\n";

// For command line mistakes: returns 2 so that main can pass it straight on. Like Fail it writes
// to stderr, which keeps stdout to the frame lines a script may parse.
int Usage(const std::string& why) {
  std::fprintf(stderr, "terrace-face: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "terrace-face: %s\n", why.c_str());
  return 1;
}

// Two points give "[[1.0,2.0],[3.0,4.0]]" as JSON and "1.0,2.0 3.0,4.0" as plain text; a count of
// zero gives "[]" or an empty string.
std::string Points(const Vector2* points, size_t count, bool json) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  if (json) out << "[";
  for (size_t i = 0; i < count; ++i) {
    if (json)
      out << (i ? "," : "") << "[" << points[i].x << "," << points[i].y << "]";
    else
      out << (i ? " " : "") << points[i].x << "," << points[i].y;
  }
  if (json) out << "]";
  return out.str();
}

int Track(const std::string& file, bool json) {
  auto source = OpenCameraFile(file, CameraLoop::Once);
  if (!source) return Fail(source.ErrorText());
  auto tracker = LoadFaceTracking(FaceModelPath(nullptr), FaceLandmarkModelPath(nullptr));
  if (!tracker) return Fail(tracker.ErrorText());
  const double fps = source.Value()->FramesPerSecond();
  // A photo is one frame; a video every frame.
  const bool still = [&] {
    const std::string ext = std::filesystem::path(file).extension().string();
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".PNG" || ext == ".JPG";
  }();
  CameraFrame frame;
  TrackedFace face;
  while (source.Value()->Read(frame)) {
    // The time is in seconds of the film, not of the clock: frame 45 at 30 frames a second is 1.5,
    // however long the tracking takes.
    const bool found = tracker.Value()->Track(frame.rgb.data(), frame.width, frame.height,
                                              static_cast<double>(frame.index) / fps, face);
    const FaceTrackingTimes& t = tracker.Value()->Times();
    char times[160];
    if (json) {
      // The frame's JSON object is opened here and stays open; the last brace of the times text
      // below closes it, so anything added must be printed in between.
      std::printf("{\"frame\":%lld,\"face\":%s", static_cast<long long>(frame.index), found ? "true" : "false");
      if (found)
        std::printf(",\"box\":[%.1f,%.1f,%.1f,%.1f],\"keypoints\":%s,\"landmarks\":%s,\"pose\":{\"yaw\":%.1f,"
                    "\"pitch\":%.1f,\"roll\":%.1f}",
                    face.box.x, face.box.y, face.box.z, face.box.w,
                    Points(face.keypoints.data(), face.keypoints.size(), true).c_str(),
                    Points(face.landmarks.data(), face.landmarks.size(), true).c_str(), face.head.yaw, face.head.pitch,
                    face.head.roll);
      std::snprintf(times, sizeof times, ",\"ms\":{\"detect\":%.2f,\"landmarks\":%.2f,\"pose\":%.2f}}", t.detect,
                    t.landmarks, t.pose);
      std::printf("%s\n", times);
    } else {
      // The times are formatted ahead of the branch because both the "no face" line and the full
      // line end with them.
      std::snprintf(times, sizeof times, "detect %.2f ms, landmarks %.2f ms, pose %.2f ms", t.detect, t.landmarks, t.pose);
      if (!found) {
        std::printf("frame %lld: no face (%s)\n", static_cast<long long>(frame.index), times);
      } else {
        std::printf("frame %lld: box %.1f %.1f %.1f %.1f; yaw %.1f pitch %.1f roll %.1f; %s\n",
                    static_cast<long long>(frame.index), face.box.x, face.box.y, face.box.z, face.box.w, face.head.yaw,
                    face.head.pitch, face.head.roll, times);
        std::printf("  keypoints %s\n", Points(face.keypoints.data(), face.keypoints.size(), false).c_str());
        std::printf("  landmarks %s\n", Points(face.landmarks.data(), face.landmarks.size(), false).c_str());
      }
    }
    if (still) break;
  }
  return 0;
}

// The design's texture: the mask buttons' order is the bundle's order of its icons.
Result<std::shared_ptr<Texture>> Design(const std::string& bundlePath, int number) {
  std::ifstream in(bundlePath, std::ios::binary);
  if (!in) return Error{"cannot read the bundle " + bundlePath};
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto bundle = AssetBundle::Open(std::move(bytes));
  if (!bundle) return Error{"not a bundle: " + bundlePath + ": " + bundle.ErrorText()};
  std::vector<std::string> masks;
  for (const std::string& name : bundle.Value()->GetAllAssetNames()) {
    // The icons serve only to list and order the designs; the texture that gets painted is a
    // separate asset, looked up below.
    if (name.find("images/mask_icons/") == std::string::npos) continue;
    std::string file = name.substr(name.rfind('/') + 1);
    // The design's name is the icon's file name up to its first underscore: "stripes_icon.png"
    // gives "stripes", and so the texture "assets/resources/stripes.png". A design's own name
    // therefore must not contain an underscore.
    masks.push_back(file.substr(0, file.find('_')));
  }
  if (masks.empty()) return Error{"the bundle has no designs: " + bundlePath};
  // The number counts from 1 and indexes the list below, so both ends are checked first. The empty
  // list was turned away before, which keeps this message from offering "1 to 0".
  if (number < 1 || number > static_cast<int>(masks.size()))
    return Error{"the bundle has designs 1 to " + std::to_string(masks.size()) + ", not " + std::to_string(number)};
  const std::string texture = "assets/resources/" + masks[static_cast<size_t>(number - 1)] + ".png";
  auto request = bundle.Value()->LoadAsset(texture, AssetType::Texture);
  if (!request->texture) return Error{"the bundle lacks the design's texture " + texture};
  return request->texture;
}

// The face material's rule on the CPU: each triangle of the posed mesh, its texture
// sampled at the interpolated coordinates, times the interpolated vertex colour (the
// skin's light, the rim's opacity), laid over the picture by its alpha.
void Paint(CameraFrame& frame, const FaceMesh::Model& model, const TrackedFace& face, const Texture& design) {
  const int tw = design.Width(), th = design.Height();
  const std::vector<uint8_t>& px = design.Pixels();
  // Returns channel c in the range 0 to 255, blended from the four nearest texels. Texel centres
  // lie at half units, hence the 0.5: in a texture 512 wide, uv.x 0.5 gives x = 255.5, an even mix
  // of columns 255 and 256.
  auto sample = [&](Vector2 uv, int c) {
    // Bilinear, uv (0,0) bottom left; texture rows top first.
    const float x = std::clamp(uv.x * static_cast<float>(tw) - 0.5f, 0.0f, static_cast<float>(tw - 1));
    // The flip turns uv's upward y into a row counted from the top: uv.y 1 gives -0.5, clamped to
    // row 0. The clamp also keeps the index into the pixels within bounds.
    const float y = std::clamp((1 - uv.y) * static_cast<float>(th) - 0.5f, 0.0f, static_cast<float>(th - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, tw - 1), y1 = std::min(y0 + 1, th - 1);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int xx, int yy) { return static_cast<float>(px[(static_cast<size_t>(yy) * static_cast<size_t>(tw) + static_cast<size_t>(xx)) * 4 + static_cast<size_t>(c)]); };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
  };
  for (size_t t = 0; t + 2 < model.triangles.size(); t += 3) {
    const uint32_t i[3] = {model.triangles[t], model.triangles[t + 1], model.triangles[t + 2]};
    const Vector2 p[3] = {Vector2(face.mesh[i[0]]), Vector2(face.mesh[i[1]]), Vector2(face.mesh[i[2]])};
    // Twice the signed area; its sign depends on the winding. The weights below are divided by it,
    // so they come out positive inside a triangle of either winding, and one with next to no area
    // is skipped before that division.
    const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    if (std::fabs(area) < 1e-6f) continue;
    // The bounding box is cut to the frame, which keeps the pixel pointer below inside the buffer.
    // A triangle wholly outside gets a start beyond its end, so the loops do not run.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    const int x1 = std::min(frame.width - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    const int y1 = std::min(frame.height - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // The pixel is tested at its centre, hence the half.
        const Vector2 q{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        // Barycentric weights: each is 1 at its own corner and 0 on the opposite side. For corners
        // (0,0), (4,0), (0,4) the area is 16, and the centre (0.5,0.5) gets 0.75, 0.125 and 0.125.
        // A negative weight means the point is outside.
        const float w0 = ((p[1].x - q.x) * (p[2].y - q.y) - (p[1].y - q.y) * (p[2].x - q.x)) / area;
        const float w1 = ((p[2].x - q.x) * (p[0].y - q.y) - (p[2].y - q.y) * (p[0].x - q.x)) / area;
        const float w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const Vector2 uv = w0 * model.uvs[i[0]] + w1 * model.uvs[i[1]] + w2 * model.uvs[i[2]];
        const Vector4 colour = w0 * face.colors[i[0]] + w1 * face.colors[i[1]] + w2 * face.colors[i[2]];
        // Only the texture's alpha is scaled down to 0..1; the vertex colour's alpha multiplies it
        // as it is, so either one at zero leaves the pixel untouched.
        const float alpha = sample(uv, 3) / 255 * colour.a;
        if (alpha <= 0) continue;
        uint8_t* out = frame.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 3;
        for (int c = 0; c < 3; ++c) {
          // The light can be above 1, so the lit colour is capped before mixing: 200 times 1.5
          // would be 300 and becomes 255.
          const float paint = std::min(255.0f, sample(uv, c) * colour[c]);
          // With 100 in the picture, paint 200 and alpha 0.25, this gives 75 + 50 = 125.
          const float mixed = static_cast<float>(out[c]) * (1 - alpha) + paint * alpha;
          out[c] = static_cast<uint8_t>(std::clamp(std::lround(mixed), 0L, 255L));
        }
      }
  }
}

// The bundle, source, tracker and model are all loaded before any output is opened, so a failure
// in one of them leaves an existing output file as it was.
int PaintFile(const std::string& file, const std::string& bundle, int design, const std::string& output) {
  auto texture = Design(bundle, design);
  if (!texture) return Fail(texture.ErrorText());
  auto source = OpenCameraFile(file, CameraLoop::Once);
  if (!source) return Fail(source.ErrorText());
  auto tracker = LoadFaceTracking(FaceModelPath(nullptr), FaceLandmarkModelPath(nullptr));
  if (!tracker) return Fail(tracker.ErrorText());
  auto model = LoadCanonicalFaceModel();
  if (!model) return Fail(model.ErrorText());
  const std::string ext = std::filesystem::path(output).extension().string();
  const bool picture = ext == ".png" || ext == ".jpg" || ext == ".jpeg";
  const std::string inExt = std::filesystem::path(file).extension().string();
  const bool still = inExt == ".png" || inExt == ".jpg" || inExt == ".jpeg";
  const double fps = source.Value()->FramesPerSecond();
  // A photo is tracked over a second's frames, as a camera would show it, so that the
  // smoothing has settled.
  const int stillFrames = static_cast<int>(fps);
  std::unique_ptr<VideoWriter> writer;
  CameraFrame frame;
  TrackedFace face;
  int written = 0, faces = 0;
  while (source.Value()->Read(frame)) {
    const bool found = tracker.Value()->Track(frame.rgb.data(), frame.width, frame.height,
                                              static_cast<double>(frame.index) / fps, face);
    if (found) {
      // Painting must come after Track, since it overwrites the same pixels the tracker looks for
      // the face in. A frame without a face goes out unpainted, which keeps the video's length.
      Paint(frame, model.Value(), face, *texture.Value());
      ++faces;
    }
    if (!picture) {
      // The writer is opened at the first frame because the picture size is known only then.
      if (!writer) {
        auto opened = OpenVideoWriter(output, frame.width, frame.height, fps);
        if (!opened) return Fail("cannot write the video " + output + ": " + opened.ErrorText());
        writer = std::move(opened).Value();
      }
      if (Status wrote = writer->Write(frame.rgb.data()); !wrote) return Fail(wrote.ErrorText());
    }
    ++written;
    // Checked after the count goes up, so at least one frame is handled even if the limit is 0.
    if (still && written >= stillFrames) break;
  }
  // Must stay ahead of the picture branch, which needs a frame that was really read.
  if (written == 0) return Fail("no frames in " + file);
  // Uses the frame left over from the loop, so it relies on a Read that returns false not changing
  // the frame.
  if (picture) {
    // The last frame, as RGBA for the picture encoders.
    const size_t pixels = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    // Filled with 255 so that alpha is already opaque; the loop below copies only the three
    // colours.
    std::vector<uint8_t> rgba(pixels * 4, 255);
    for (size_t i = 0; i < pixels; ++i)
      for (size_t c = 0; c < 3; ++c) rgba[i * 4 + c] = frame.rgb[i * 3 + c];
    const Texture last(frame.width, frame.height, std::move(rgba));
    auto encoded = ext == ".png" ? EncodePng(last) : EncodeJpeg(last, 90);
    std::ofstream out(output, std::ios::binary);
    // The encoder's result is tested first, because its value is used only when encoding worked.
    if (!encoded || !out.write(reinterpret_cast<const char*>(encoded.Value().data()),
                               static_cast<std::streamsize>(encoded.Value().size())))
      return Fail("cannot write the picture " + output);
  }
  if (writer) {
    // Finishing is checked too, so success is reported only once the writer has closed the video
    // without an error.
    if (Status finished = writer->Finish(); !finished) return Fail(finished.ErrorText());
  }
  std::printf("terrace-face: %d frames, a face on %d, written to %s\n", written, faces, output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "help") {
    // Asking for help is a success and prints to stdout; giving no arguments is a mistake and
    // prints the same text to stderr.
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const std::string command = args[0];
  if (command != "track" && command != "paint") return Usage("unknown command " + command);
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  ArgumentReader reader(rest);
  std::string file, bundle, output;
  bool json = false;
  // 0 stands for "not given", which works because designs count from 1. Numbers beyond the
  // bundle's designs are caught later, in Design, with exit code 1.
  int design = 0;
  while (reader.Next()) {
    // Each option is tied to its command, so --json after paint falls through to Unknown, as does
    // a second FILE. A FILE cannot begin with "-".
    if (command == "track" && reader.Is("--json"))
      json = true;
    else if (command == "paint" && reader.Is("--bundle"))
      reader.Value(bundle);
    else if (command == "paint" && reader.Is("--design"))
      reader.Number(design, "a design's number (1 = the first)");
    else if (command == "paint" && reader.Is("-o"))
      reader.Value(output);
    else if (!reader.Current().starts_with("-") && file.empty())
      file = reader.Current();
    else
      reader.Unknown();
  }
  if (!reader.error.empty()) return Usage(reader.error);
  if (file.empty()) return Usage("no FILE");
  if (command == "track") return Track(file, json);
  if (bundle.empty() || design == 0 || output.empty()) return Usage("paint needs --bundle, --design and -o");
  return PaintFile(file, bundle, design, output);
}
