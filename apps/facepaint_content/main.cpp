// terrace-facepaint-content TEAMS OUT: paints the sources of the face paint bundle of every
// team the list TEAMS names (content/media/facepaint_teams.txt: id, name, initials,
// colours, options) into OUT/<team>/facepaintbundle/ (terrace-bundle then packs each
// team): three designs drawn for the canonical face layout (platform/face/face_mesh.h)
// with their icons, the camera screen's skin, the four splash images and the hashtags.
// A team with no-skin leaves out the optional skin files; one with jpg-splash has only
// .jpg splashes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/face/face_mesh.h"

namespace fs = std::filesystem;

namespace {

struct Team {
  std::string id;
  std::string name;
  std::string initials;
  cv::Scalar primary, secondary;  // BGR
  bool skin = true;               // the optional skin files
  bool jpgSplash = false;         // the splashes as .jpg
};

// Reverses 0xRRGGBB into OpenCV's BGR order with full alpha: 0x0B4F57 becomes 87, 79, 11, 255. The
// red byte is not masked, so rgb must stay within 24 bits.
cv::Scalar Hex(unsigned rgb) { return {double(rgb & 0xFF), double((rgb >> 8) & 0xFF), double(rgb >> 16), 255}; }

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "#RRGGBB" into the colour; false for anything else.
bool ReadHex(const std::string& text, cv::Scalar& colour) {
  if (text.size() != 7 || text[0] != '#') return false;
  char* end = nullptr;
  const unsigned long rgb = std::strtoul(text.c_str() + 1, &end, 16);
  if (*end != '\0') return false;
  colour = Hex(static_cast<unsigned>(rgb));
  return true;
}

// The team list: one team a line, "id | name | initials | #primary | #secondary | options";
// "#" starts a comment line. An error names the line.
bool ReadTeams(const fs::path& path, std::vector<Team>& teams, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path.string();
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
      fields.push_back(Trim(line.substr(start, bar - start)));
    fields.push_back(Trim(line.substr(start)));
    Team t;
    if (fields.size() != 6 || fields[0].empty() || fields[1].empty() || fields[2].empty() ||
        !ReadHex(fields[3], t.primary) || !ReadHex(fields[4], t.secondary)) {
      error = path.string() + ":" + std::to_string(number) + ": expected id | name | initials | #RRGGBB | #RRGGBB | options";
      return false;
    }
    t.id = fields[0];
    t.name = fields[1];
    t.initials = fields[2];
    std::istringstream options(fields[5]);
    for (std::string option; options >> option;) {
      if (option == "no-skin") {
        t.skin = false;
      } else if (option == "jpg-splash") {
        t.jpgSplash = true;
      } else {
        error = path.string() + ":" + std::to_string(number) + ": unknown option " + option;
        return false;
      }
    }
    teams.push_back(std::move(t));
  }
  return true;
}

constexpr int N = 512;  // design size; the layout scales with it

void Save(const fs::path& path, const cv::Mat& bgra) {
  fs::create_directories(path.parent_path());
  if (path.extension() == ".jpg") {
    // JPEG has no alpha channel, so it is dropped here; a picture saved as .jpg should be opaque
    // already, as the splashes are.
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    cv::imwrite(path.string(), bgr, {cv::IMWRITE_JPEG_QUALITY, 90});
  } else {
    cv::imwrite(path.string(), bgra);
  }
}

// Takes width first, whereas cv::Mat takes rows first. The default colour is fully transparent.
cv::Mat Blank(int w, int h, cv::Scalar c = {0, 0, 0, 0}) { return cv::Mat(h, w, CV_8UC4, c); }

void Centered(cv::Mat& m, const std::string& text, cv::Point centre, double scale, cv::Scalar colour, int thickness) {
  int base = 0;
  const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_DUPLEX, scale, thickness, &base);
  // putText wants the bottom left of the text, and y grows downwards, hence plus half the height:
  // text of 100x40 around (400, 75) starts at (350, 95). The part below the baseline, returned in
  // base, is left out.
  cv::putText(m, text, {centre.x - size.width / 2, centre.y + size.height / 2}, cv::FONT_HERSHEY_DUPLEX, scale, colour,
              thickness, cv::LINE_AA);
}

// A canonical face point (face_mesh.h) in design pixels.
cv::Point2f Px(Terrace::Vector2 frame) {
  const Terrace::Vector2 uv = Terrace::FaceMesh::FrameToUv(frame);
  return {uv.x * N, (1 - uv.y) * N};
}

std::vector<cv::Point> Outline(int first, int last, float grow = 0) {
  const auto& marks = Terrace::FaceMesh::CanonicalLandmarks();
  cv::Point2f centre(0, 0);
  for (int i = first; i <= last; ++i) centre += Px(marks[size_t(i)]);
  centre *= 1.0f / float(last - first + 1);
  std::vector<cv::Point> points;
  for (int i = first; i <= last; ++i) {
    const cv::Point2f p = Px(marks[size_t(i)]);
    points.emplace_back(centre + (p - centre) * (1 + grow));
  }
  return points;
}

// Keeps paint inside the face (the jaw line, and the forehead up to the mesh's rim), off
// the eyes, the brows' hair and the lips, with an edge that fades over a few pixels: the
// mesh's eye and mouth holes open and close with the fan's, the paint stops short of them.
void Clear(cv::Mat& design) {
  cv::Mat keep(design.size(), CV_8U, cv::Scalar(0));
  std::vector<cv::Point> face = Outline(0, 16);
  // Over the forehead: the mesh's ellipse from one temple to the other.
  const cv::Point2f right = Px(Terrace::FaceMesh::CanonicalLandmarks()[16]);
  const cv::Point2f left = Px(Terrace::FaceMesh::CanonicalLandmarks()[0]);
  const float b = 0.5f * N * 0.96f;
  const float from = std::asin(std::clamp((right.y - N / 2.f) / b, -1.f, 1.f));
  const float to = std::asin(std::clamp((left.y - N / 2.f) / b, -1.f, 1.f));
  const float a = (right.x - N / 2.f) / std::cos(from);  // meets the jaw line at the temples
  for (int i = 0; i <= 24; ++i) {
    const float t = float(i) / 24;
    const float angle = from + t * (-float(CV_PI) - to - from);  // over the top, right to left
    face.emplace_back(int(N / 2.f + a * std::cos(angle)), int(N / 2.f + b * std::sin(angle)));
  }
  cv::fillPoly(keep, std::vector<std::vector<cv::Point>>{face}, 255, cv::LINE_AA);
  for (auto eye : {Outline(36, 41, 0.6f), Outline(42, 47, 0.6f)}) cv::fillConvexPoly(keep, eye, 0, cv::LINE_AA);
  cv::fillPoly(keep, std::vector<std::vector<cv::Point>>{Outline(48, 59, 0.15f)}, 0, cv::LINE_AA);
  cv::GaussianBlur(keep, keep, {0, 0}, 0.008 * N);
  std::vector<cv::Mat> ch;
  cv::split(design, ch);
  cv::multiply(ch[3], keep, ch[3], 1.0 / 255);
  cv::merge(ch, design);
}

void Star(cv::Mat& m, cv::Point2f c, float r, cv::Scalar fill, cv::Scalar edge) {
  std::vector<cv::Point> pts;
  for (int i = 0; i < 10; ++i) {
    // Starts at -90 degrees so that one tip points up, then steps by 36, switching between the
    // radius and 0.45 of it: 46 and about 21 for the stars in Design.
    const float a = -float(CV_PI) / 2 + float(i) * float(CV_PI) / 5, rr = i % 2 ? r * 0.45f : r;
    pts.emplace_back(int(c.x + rr * std::cos(a)), int(c.y + rr * std::sin(a)));
  }
  cv::fillPoly(m, std::vector<std::vector<cv::Point>>{pts}, fill, cv::LINE_AA);
  cv::polylines(m, std::vector<std::vector<cv::Point>>{pts}, true, edge, 5, cv::LINE_AA);
}

// Three designs: cheek stripes, the face split in the team's colours, and cheek stars
// with the initials on the forehead.
cv::Mat Design(const Team& t, int which) {
  cv::Mat d = Blank(N, N);
  if (which == 0) {
    for (float side : {-1.f, 1.f})
      for (int k = 0; k < 3; ++k) {
        // `side` mirrors position and tilt: the bars centre on x 143 and 369, in rows at about y
        // 266, 297 and 328.
        const cv::Point2f c(N / 2 + side * 0.22f * N, 0.52f * N + float(k) * 0.06f * N);
        const cv::RotatedRect bar(c, cv::Size2f(0.2f * N, 0.035f * N), side * -12.f);
        cv::Point2f p[4];
        bar.points(p);
        std::vector<cv::Point> poly(p, p + 4);
        cv::fillConvexPoly(d, poly, k % 2 ? t.secondary : t.primary, cv::LINE_AA);
      }
  } else if (which == 1) {
    cv::Scalar a = t.primary, b = t.secondary;
    // Set on copies, so the team's own colours stay opaque. 170 of 255 lets about a third of the
    // skin show through in Icon.
    a[3] = b[3] = 170;
    cv::rectangle(d, {0, 0}, {N / 2, N}, a, cv::FILLED);
    cv::rectangle(d, {N / 2, 0}, {N, N}, b, cv::FILLED);
  } else {
    for (float side : {-1.f, 1.f}) Star(d, {N / 2 + side * 0.24f * N, 0.56f * N}, 0.09f * N, t.primary, t.secondary);
    Centered(d, t.initials, {N / 2, int(0.16f * N)}, 2.2, t.primary, 5);
  }
  // Must come after all the painting, since it cuts what is already there.
  Clear(d);
  return d;
}

// An icon: the design on a plain skin-coloured face.
cv::Mat Icon(const cv::Mat& design) {
  // Needs an N by N design with four channels of 8 bits, because pixels are read as Vec4b over the
  // full square.
  cv::Mat face = Blank(N, N);
  cv::ellipse(face, {N / 2, N / 2}, {int(0.47f * N), N / 2}, 0, 0, 360, cv::Scalar(150, 180, 225, 255), cv::FILLED,
              cv::LINE_AA);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const cv::Vec4b p = design.at<cv::Vec4b>(y, x);
      cv::Vec4b& f = face.at<cv::Vec4b>(y, x);
      const float a = p[3] / 255.f;
      // The face's own alpha is left alone, so the oval stays opaque and its surroundings
      // transparent. Paint of value 0 at alpha 170 turns the skin's blue 150 into 50.
      for (int c = 0; c < 3; ++c) f[c] = cv::saturate_cast<uchar>(f[c] * (1 - a) + p[c] * a);
    }
  cv::Mat icon;
  cv::resize(face, icon, {128, 128}, 0, 0, cv::INTER_AREA);
  return icon;
}

cv::Mat Button(int w, int h, cv::Scalar fill, const std::string& label, cv::Scalar ink) {
  cv::Mat b = Blank(w, h);
  cv::rectangle(b, {4, 4}, {w - 5, h - 5}, fill, cv::FILLED, cv::LINE_AA);
  // Text scale follows the height alone: h 100 gives 1.25. A long label therefore needs a w that
  // can hold it.
  Centered(b, label, {w / 2, h / 2}, h / 80.0, ink, 2);
  return b;
}

void PaintTeam(const Team& t, const fs::path& out) {
  const fs::path a = out / t.id / "facepaintbundle" / "assets";
  const cv::Scalar white(255, 255, 255, 255), ink = t.secondary;
  const char* masks[] = {"stripes", "split", "stars"};
  for (int i = 0; i < 3; ++i) {
    const cv::Mat design = Design(t, i);
    Save(a / "resources" / (std::string(masks[i]) + ".png"), design);
    Save(a / "images" / "mask_icons" / (std::string(masks[i]) + "_icon.png"), Icon(design));
  }
  // The camera screen's skin.
  const fs::path ui = a / "images" / "ui";
  cv::Mat bar = Blank(1080, 150, t.primary);
  Centered(bar, t.name, {400, 75}, 2.0, ink, 3);
  Save(ui / "headline_bar.png", bar);
  Save(ui / "headline_bar_sponsor.png", Button(300, 100, t.secondary, "OLIVARRA", t.primary));
  cv::Mat frame = Blank(1080, 1460);
  cv::rectangle(frame, {0, 0}, {1079, 1459}, t.primary, 28);
  cv::rectangle(frame, {26, 26}, {1053, 1433}, t.secondary, 6);
  Save(ui / "photo_frame.png", frame);
  cv::Mat capture = Blank(1080, 1460);
  cv::rectangle(capture, {0, 0}, {1079, 1459}, t.secondary, 10);
  Save(ui / "photo_frame_capture.png", capture);
  Save(ui / "camera_button.png", [&] {
    cv::Mat b = Blank(160, 160);
    cv::circle(b, {80, 80}, 74, white, cv::FILLED, cv::LINE_AA);
    cv::circle(b, {80, 80}, 58, t.primary, cv::FILLED, cv::LINE_AA);
    return b;
  }());
  Save(ui / "bottom_cam_seg.png", Blank(1080, 150, t.primary));
  Save(ui / "bottom_cam_seg_logo.png", Button(300, 150, t.primary, t.initials, ink));
  Save(ui / "back_button.png", Button(120, 120, t.secondary, "<", t.primary));
  for (const char* name : {"mask_button.png", "mask_button_tap.png"}) {
    cv::Mat ring = Blank(128, 128);
    cv::circle(ring, {64, 64}, 58, std::string(name) == "mask_button.png" ? white : t.secondary, 8, cv::LINE_AA);
    Save(ui / name, ring);
  }
  if (t.skin) {
    const char* corners[] = {"top_left", "top_right", "bottom_left", "bottom_right"};
    const char* sponsors[] = {"OLIVARRA", "SALINATEL", "VENTAMAR", "KALMO"};
    for (int i = 0; i < 4; ++i)
      Save(ui / (std::string("photo_frame_sponsor_") + corners[i] + ".png"), Button(220, 90, t.primary, sponsors[i], ink));
    // Blank grounds: the camera screen writes the buttons' texts in the fan's language.
    for (const char* name : {"share_button.png", "save_button.png", "delete_button.png"})
      Save(ui / name, Button(220, 100, t.secondary, "", t.primary));
  }
  // The splash images, one per screen shape.
  const bool jpg = t.jpgSplash;
  const struct {
    const char* name;
    int w, h;
  } splashes[] = {{"splash_iphonex", 540, 1170}, {"splash_iOS_standard", 540, 960}, {"splash_tab", 600, 1000},
                  {"splash_android_standard", 640, 960}};
  for (const auto& s : splashes) {
    cv::Mat m = Blank(s.w, s.h, t.primary);
    for (int y = 0; y < s.h; y += 60) cv::line(m, {0, y}, {s.w, y + s.w / 3}, t.secondary, 3, cv::LINE_AA);
    cv::circle(m, {s.w / 2, s.h / 2 - 80}, s.w / 4, t.secondary, cv::FILLED, cv::LINE_AA);
    Centered(m, t.initials, {s.w / 2, s.h / 2 - 80}, 2.5, t.primary, 5);
    Centered(m, t.name, {s.w / 2, s.h / 2 + s.w / 4}, 1.5, ink, 3);
    Save(a / "images" / "splash" / (std::string(s.name) + (jpg ? ".jpg" : ".png")), m);
  }
  fs::create_directories(a / "resources" / "file");
  std::ofstream(a / "resources" / "file" / "hashtags.txt") << "#" << t.id << " #FacePaint #" << t.initials << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: terrace-facepaint-content TEAMS OUT\n");
    return 2;
  }
  std::vector<Team> teams;
  std::string error;
  if (!ReadTeams(argv[1], teams, error)) {
    std::fprintf(stderr, "terrace-facepaint-content: %s\n", error.c_str());
    return 2;
  }
  const fs::path out = argv[2];
  std::error_code ec;
  fs::remove_all(out, ec);
  for (const Team& t : teams) PaintTeam(t, out);
  std::printf("terrace-facepaint-content: %zu teams in %s\n", teams.size(), out.string().c_str());
  return 0;
}
