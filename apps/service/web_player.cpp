/*
 * Writes the script that sets window.terraceSettings, and tells from an Accept-Encoding header
 * whether gzip may be sent. The two public functions share no state: the script's pairs go through
 * AppendPair, the header's items through Trim and Lower.
 */
#include "apps/service/web_player.h"

#include <algorithm>
#include <cctype>

#include "engine/core/json_string.h"

namespace Terrace::Service {

namespace {

// The flag belongs to one JSON object: it starts true, and the call clears it so that later pairs
// get a comma before them.
void AppendPair(std::string& out, std::string_view key, std::string_view value, bool& first) {
  if (!first) out += ',';
  first = false;
  AppendJsonString(out, key);
  out += ':';
  AppendJsonString(out, value);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string WebPlayerSettingsScript(std::string_view publicUrl,
                                    std::span<const std::pair<std::string_view, std::string_view>> environment) {
  std::string out = "window.terraceSettings = {";
  bool first = true;
  AppendPair(out, "contentHost", publicUrl, first);
  AppendPair(out, "gameService", publicUrl, first);
  out += ",\"environment\":{";
  // The nested object needs its own flag; with the outer one, already false, it would open with a
  // comma.
  bool firstKey = true;
  for (const auto& [name, value] : environment) AppendPair(out, name, value, firstKey);
  out += "}};\n";
  return out;
}

bool AcceptsGzip(std::string_view acceptEncoding) {
  size_t start = 0;
  while (start <= acceptEncoding.size()) {
    size_t comma = acceptEncoding.find(',', start);
    if (comma == std::string_view::npos) comma = acceptEncoding.size();
    std::string_view item = Trim(acceptEncoding.substr(start, comma - start));
    // Moved on before the continue below; after the last item it is size + 1, which ends the loop.
    start = comma + 1;
    const size_t semicolon = item.find(';');
    const std::string coding = Lower(Trim(item.substr(0, semicolon)));
    if (coding != "gzip" && coding != "*") continue;
    if (semicolon == std::string_view::npos) return true;
    // Folding case and dropping spaces lets "Q = 0.0" match as "q=0.0"; with "q=0.5" the search
    // stops at the 5 and gzip is accepted.
    std::string parameters = Lower(item.substr(semicolon + 1));
    parameters.erase(std::remove_if(parameters.begin(), parameters.end(), [](char c) { return c == ' '; }),
                     parameters.end());
    // q=0, q=0.0, q=0.000: refused.
    if (parameters.starts_with("q=0") && parameters.find_first_not_of("0.", 2) == std::string::npos) return false;
    return true;
  }
  return false;
}

}  // namespace Terrace::Service
