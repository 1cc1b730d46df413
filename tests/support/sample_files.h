// Files the tests serve or read: a file of the source tree (the sample club's documents,
// found through TERRACE_SOURCE_DIR, "" when it cannot be read), a tiny PNG for every
// place a picture is expected, and a served document with its pictures. Header-only; the test links the engine's render library.
#pragma once

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "engine/render/image_codec.h"
#include "engine/render/texture.h"
#include "tests/support/temp_dir.h"

namespace Terrace::Testing {

inline std::string SourceFile(const std::string& relative) {
  const char* root = std::getenv("TERRACE_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string TinyPng(Color32 colour = {40, 90, 200, 255}) {
  Texture texture(4, 4);
  texture.Fill(colour);
  auto png = EncodePng(texture);
  return png ? std::string(png.Value().begin(), png.Value().end()) : std::string();
}

// Serves a document from `content` at `path`, with a tiny picture at every
// "{{SERVICE_URL}}/….png" address it names.
inline void ServeDocumentWithPictures(TempDir& content, const std::string& path, const std::string& text) {
  content.WriteFile(path, text);
  const std::regex url(R"(\{\{SERVICE_URL\}\}(/[^"]+\.png))");
  for (std::sregex_iterator it(text.begin(), text.end(), url), end; it != end; ++it)
    content.WriteFile((*it)[1].str().substr(1), TinyPng());
}

}  // namespace Terrace::Testing
